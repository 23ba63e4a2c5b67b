#include "ui/VornikBridge.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QToolTip>

namespace {

// The link the local user passes on: the service's web address, "/connect/?" and the key exactly as shown.
QString shareLink(const QString& host, const QString& key)
{
    return QStringLiteral("https://") + host + QStringLiteral("/connect/?") + key;
}

} // namespace

bool VornikBridge::connectionKey_MouseDown(int, int)
{
    const QString key = connectionKey()->text();
    if (key.isEmpty())
        return true;
    QGuiApplication::clipboard()->setText(shareLink(mPlatform.service.host, key));
    QToolTip::showText(QCursor::pos() + QPoint(0, 20), QStringLiteral("Key copied to the clipboad"));
    return true;
}

bool VornikBridge::_EditCopy_Action()
{
    const QString key = connectionKey()->text();
    if (!key.isEmpty())
        QGuiApplication::clipboard()->setText(shareLink(mPlatform.service.host, key));
    return true;
}
