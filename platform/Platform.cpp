/*
 * Builds the production Platform. Each call of a factory makes a new Qt-backed serial port, TLS
 * socket or timer, while the port list, message boxes and clock are single shared instances.
 * systemTlsConfiguration starts from Qt's default configuration, which carries the system's
 * certificate authorities, and then requires the peer to be verified.
 */
#include "platform/Platform.h"

#include "platform/QtSerialPort.h"
#include "platform/QtTimer.h"
#include "platform/QtTlsSocket.h"
#include "service/ServiceAddress.h"

#include <QCoreApplication>
#include <QSslSocket>

QSslConfiguration systemTlsConfiguration()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    return tls;
}

Platform systemPlatform()
{
    Platform platform;
    platform.newSerialPort = [] { return std::make_unique<QtSerialPort>(); };
    platform.newTlsSocket = [](const std::optional<QSslConfiguration>& configuration) {
        return std::make_unique<QtTlsSocket>(configuration);
    };
    platform.newTimer = [] { return std::make_unique<QtTimer>(); };
    platform.ports = std::make_shared<SystemPortList>();
    platform.messageBoxes = std::make_shared<ModalMessageBoxes>();
    platform.clock = std::make_shared<SystemClock>();
    // No TLS configuration here, so the first connection sets one up.
    platform.service = {QString::fromLatin1(ServiceHost), ServicePort, std::nullopt};
    platform.picturesFolder = QCoreApplication::applicationDirPath();
    return platform;
}
