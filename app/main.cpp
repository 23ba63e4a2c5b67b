/*
 * Starts Qt, sets the application's name, organization and version, and hands the rest of the
 * program's life to App, whose exit code becomes the process's.
 */
#include "app/App.h"
#include "platform/ApplicationData.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vornik Connect"));
    QApplication::setOrganizationName(QString::fromLatin1(VersionData::LongVersion));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4")
                                            .arg(VersionData::MajorVersion)
                                            .arg(VersionData::MinorVersion)
                                            .arg(VersionData::BugVersion)
                                            .arg(VersionData::NonReleaseVersion));

    App app(systemPlatform(), applicationDataFolder());
    return app.exec();
}
