// The program's own start-up, as app/main.cpp runs it, ending once the main window has been shown. The
// preferences live in the folder given as the only argument, so that a run leaves the user's file alone. The
// port list holds one port whatever the machine has: without a port the program would refuse to start, and the
// start-up only lists the ports, it opens none.
#include "OnePort.h"
#include "ShownSignal.h"
#include "app/App.h"

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vornik Connect"));
    QApplication::setOrganizationName(QString::fromLatin1(VersionData::LongVersion));
    QApplication::setApplicationVersion(QStringLiteral("1.1.0.38"));
    if (argc < 2)
        return 2;
    ShownSignal shown;
    Platform platform = systemPlatform();
    platform.ports = std::make_shared<OnePort>(QStringLiteral("ttyUSB0"));
    App app(platform, QString::fromLocal8Bit(argv[1]));
    return app.exec();
}
