/*
 * Serves the battery display's pictures by file name: each accessor passes its fixed name to
 * picture(), which looks in mLoaded before reading the file from mFolder.
 */
#include "ui/Pictures.h"

#include <QDir>

Pictures::Pictures(QString folder) : mFolder(std::move(folder)) {}

QPixmap Pictures::batterylow()
{
    return picture(QStringLiteral("batterylow.png"));
}
QPixmap Pictures::battery25()
{
    return picture(QStringLiteral("battery25.png"));
}
QPixmap Pictures::battery50()
{
    return picture(QStringLiteral("battery50.png"));
}
QPixmap Pictures::battery75()
{
    return picture(QStringLiteral("battery75.png"));
}
QPixmap Pictures::batteryfull()
{
    return picture(QStringLiteral("batteryfull.png"));
}
QPixmap Pictures::onepixel()
{
    return picture(QStringLiteral("onepixel.png"));
}

QPixmap Pictures::picture(const QString& fileName)
{
    if (const auto found = mLoaded.constFind(fileName); found != mLoaded.constEnd())
        return found.value();
    // QDir::filePath joins the name to the folder, so folder "pics" and "battery50.png" give
    // "pics/battery50.png".
    const QPixmap loaded(QDir(mFolder).filePath(fileName));
    if (!loaded.isNull())
        mLoaded.insert(fileName, loaded);
    return loaded;
}
