#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

// The battery display's pictures, read from the folder they ship in. A picture that loaded is kept and never
// read again; one that did not is a null pixmap, and the next call tries the file again.
class Pictures
{
public:
    explicit Pictures(QString folder);

    QPixmap batterylow();
    QPixmap battery25();
    QPixmap battery50();
    QPixmap battery75();
    QPixmap batteryfull();
    // Blanks the battery display.
    QPixmap onepixel();

private:
    QPixmap picture(const QString& fileName);

    QString mFolder;
    QHash<QString, QPixmap> mLoaded;
};
