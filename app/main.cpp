#include "app/App.h"
#include "platform/ApplicationData.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vornik Connect"));
    QApplication::setOrganizationName(QString::fromLatin1(VersionData::LongVersion));
    QApplication::setApplicationVersion(QStringLiteral("1.1.0.38"));

    App app(systemPlatform(), applicationDataFolder());
    return app.exec();
}
