#pragma once

#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/PortList.h"
#include "platform/SerialPort.h"
#include "platform/Timer.h"
#include "platform/TlsSocket.h"

#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Where the service listens and how its certificate is checked. Without a configuration the system's
// certificate authorities serve, with the peer verified over TLS 1.2 or later, set up at the first connection:
// even an empty QSslConfiguration loads the TLS backend, which start-up does not need.
struct ServiceEndpoint
{
    QString host;
    int port = 0;
    std::optional<QSslConfiguration> tls;
};

// Everything outside the program that the main window uses. main() hands in the real ones; a test replaces
// what it needs to control (the port list, the message boxes, the clock, the timers, the service endpoint).
struct Platform
{
    std::function<std::unique_ptr<SerialPort>()> newSerialPort;
    std::function<std::unique_ptr<TlsSocket>(const std::optional<QSslConfiguration>&)> newTlsSocket;
    std::function<std::unique_ptr<Timer>()> newTimer;
    std::shared_ptr<PortList> ports;
    std::shared_ptr<MessageBoxes> messageBoxes;
    std::shared_ptr<Clock> clock;
    ServiceEndpoint service;
    // The folder the picture files ship in (beside the program).
    QString picturesFolder;
};

// The system's certificate authorities, the peer always verified, TLS 1.2 or later.
QSslConfiguration systemTlsConfiguration();

// The real serial ports, sockets, timers, message boxes and clock, and the live service.
Platform systemPlatform();
