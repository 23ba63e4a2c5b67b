#include "ui/VornikBridge.h"

void VornikBridge::relayRemoteCommand(const QString& message)
{
    sendRudiCommand(message);
}

void VornikBridge::sendOutputsOff()
{
    sendRudiCommand(QStringLiteral("K"));
}

void VornikBridge::stopButton_Action()
{
    sendOutputsOff();
}
