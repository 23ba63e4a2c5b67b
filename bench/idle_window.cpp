// The program for the idle benchmark: its own start-up and main window on the real timers, clock, serial ports
// and sockets, with the box's pseudo-terminal as the only port and the fake service as the endpoint. Connect is
// pressed once the window is up, as a user would. Arguments: the box's port, the service's port, the service's
// certificate authority (a PEM file) and the folder for the preferences.
#include "OnePort.h"
#include "app/App.h"
#include "ui/VornikBridge.h"

#include <QApplication>
#include <QPushButton>
#include <QSslCertificate>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vornik Connect"));
    QApplication::setOrganizationName(QString::fromLatin1(VersionData::LongVersion));
    if (argc < 5)
        return 2;

    Platform platform = systemPlatform();
    platform.ports = std::make_shared<OnePort>(QString::fromLocal8Bit(argv[1]));
    QSslConfiguration tls = systemTlsConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(QString::fromLocal8Bit(argv[3])));
    platform.service = {QStringLiteral("localhost"), QByteArray(argv[2]).toInt(), tls};
    platform.picturesFolder = QStringLiteral(VORNIK_ASSETS_DIR);

    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* bridge = qobject_cast<VornikBridge*>(window))
                bridge->connectButton()->click();
        }
    });
    App app(platform, QString::fromLocal8Bit(argv[4]));
    return app.exec();
}
