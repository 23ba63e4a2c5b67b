#include "ui/VornikBridge.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolTip>

namespace {

// The link the local user passes on: the service's web address, "/connect/?" and the key exactly as shown.
QString shareLink(const QString& host, const QString& key)
{
    return QStringLiteral("https://") + host + QStringLiteral("/connect/?") + key;
}

// Qt puts a tooltip below the pointer's picture, an offset that depends on the platform's cursor; the note
// belongs at the point asked for. Where it would not fit on the screen there, Qt's own placement stands.
void showTooltipAt(const QPoint& point, const QString& text)
{
    QToolTip::showText(point, text);
    const QScreen* screen = QGuiApplication::screenAt(point);
    for (QWidget* tip : QApplication::topLevelWidgets()) {
        if (tip->objectName() != QLatin1String("qtooltip_label") || !tip->isVisible())
            continue;
        if (screen && screen->geometry().contains(QRect(point, tip->size())))
            tip->move(point);
    }
}

} // namespace

bool VornikBridge::connectionKey_MouseDown(int, int)
{
    const QString key = connectionKey()->text();
    if (key.isEmpty())
        return true;
    QGuiApplication::clipboard()->setText(shareLink(mPlatform.service.host, key));
    showTooltipAt(QCursor::pos() + QPoint(0, 20), QStringLiteral("Key copied to the clipboad"));
    return true;
}

bool VornikBridge::_EditCopy_Action()
{
    const QString key = connectionKey()->text();
    if (!key.isEmpty())
        QGuiApplication::clipboard()->setText(shareLink(mPlatform.service.host, key));
    return true;
}
