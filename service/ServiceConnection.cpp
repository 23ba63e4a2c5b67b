#include "app/LogTags.h"
#include "ui/VornikBridge.h"

void VornikBridge::createServerConnection()
{
    vornikconnect()->setAddress(mPlatform.service.host);
    vornikconnect()->setPort(mPlatform.service.port);
    writeLog(LogTag::Status,
             QStringLiteral("Opening connection to %1:%2").arg(mPlatform.service.host).arg(mPlatform.service.port));
    vornikconnect()->Connect();
}
