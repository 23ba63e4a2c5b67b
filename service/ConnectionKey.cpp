#include "ui/VornikBridge.h"

#include "service/MousePress.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace {

// The link the local user passes on: the service's web address, "/connect/?" and the key exactly as shown.
QString shareLink(const QString& host, const QString& key)
{
    return QStringLiteral("https://") + host + QStringLiteral("/connect/?") + key;
}

// Qt puts a tooltip below the pointer's picture, an offset that depends on the platform's cursor; the note
// belongs `distance` pixels below the pointer itself, so the shown tip is moved there. Near the screen's foot it
// goes as far above the pointer instead, and near a side it is pushed back onto the screen.
void showTooltipBelow(const QPoint& pointer, int distance, const QString& text)
{
    QToolTip::showText(pointer + QPoint(0, distance), text);
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect room = screen->geometry();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* tip : windows) {
        if (tip->objectName() != QLatin1String("qtooltip_label") || !tip->isVisible())
            continue;
        QRect place(pointer + QPoint(0, distance), tip->frameGeometry().size());
        if (place.bottom() > room.bottom())
            place.moveBottom(pointer.y() - distance);
        place.moveRight(std::min(place.right(), room.right()));
        place.moveLeft(std::max(place.left(), room.left()));
        place.moveTop(std::max(place.top(), room.top()));
        tip->move(place.topLeft());
    }
}

} // namespace

bool VornikBridge::connectionKey_MouseDown(int, int)
{
    const QString key = connectionKey()->text();
    if (key.isEmpty())
        return true;
    QGuiApplication::clipboard()->setText(shareLink(mPlatform.service.host, key));
    const QPoint pointer = QCursor::pos();
    const QString note = QStringLiteral("Key copied to the clipboad");
    showTooltipBelow(pointer, 20, note);
    // Qt hides a tooltip when a mouse button comes up and when a window becomes active (as the first click into
    // an inactive window makes it): the note is put up again as the click ends, to go away by itself from there.
    afterClickEnds(connectionKey(), [pointer, note] { showTooltipBelow(pointer, 20, note); });
    return true;
}

bool VornikBridge::_EditCopy_Action()
{
    const QString key = connectionKey()->text();
    if (!key.isEmpty())
        QGuiApplication::clipboard()->setText(shareLink(mPlatform.service.host, key));
    return true;
}
