/*
 * Checks that Pictures loads the shipped pictures from the folder it is given, keeps a picture
 * once it has loaded it, and tries a failed load again on the next request. AccessorByFile pairs
 * each file with its accessor, so the data rows and the folder set-up walk the same six files. The
 * last test builds a window over a folder without battery50.png and feeds it status lines until
 * the file is put back.
 */
#include "fixtures/WindowFixture.h"
#include "ui/Pictures.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Accessor = QPixmap (Pictures::*)();

// Each pair links an asset file to the Pictures accessor that loads it; std::map keeps the rows in
// file-name order.
const std::map<QString, Accessor> AccessorByFile = {
    {"batterylow.png", &Pictures::batterylow},   {"battery25.png", &Pictures::battery25},
    {"battery50.png", &Pictures::battery50},     {"battery75.png", &Pictures::battery75},
    {"batteryfull.png", &Pictures::batteryfull}, {"onepixel.png", &Pictures::onepixel},
};

QPixmap pictureFor(Pictures& pictures, const QString& fileName)
{
    // at() throws std::out_of_range for a name missing from the map, so a misspelt row fails
    // loudly instead of calling through no member at all.
    return (pictures.*AccessorByFile.at(fileName))();
}

QString shipped(const QString& fileName)
{
    return QDir(QStringLiteral(VORNIK_ASSETS_DIR)).filePath(fileName);
}

QImage imageOf(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void everyShippedPictureLoads_data();
    void everyShippedPictureLoads();
    void failedLoadIsTriedAgain_data();
    void failedLoadIsTriedAgain();
    void loadedPictureIsNotReadAgain();
    void batteryDisplayShowsAPictureOnceItIsPutBack();

private:
    void addFileNames();
};

void TestPictures::addFileNames()
{
    QTest::addColumn<QString>("fileName");
    for (const auto& [fileName, accessor] : AccessorByFile)
        QTest::newRow(qPrintable(fileName)) << fileName;
}

void TestPictures::everyShippedPictureLoads_data()
{
    addFileNames();
}

void TestPictures::everyShippedPictureLoads()
{
    QFETCH(QString, fileName);
    Pictures pictures(QStringLiteral(VORNIK_ASSETS_DIR));

    const QPixmap picture = pictureFor(pictures, fileName);

    // The one-pixel picture is 1 by 1; every battery picture is 35 by 20, and each must keep its
    // transparency.
    QCOMPARE(picture.size(), fileName == "onepixel.png" ? QSize(1, 1) : QSize(35, 20));
    QVERIFY(picture.hasAlphaChannel());
}

void TestPictures::failedLoadIsTriedAgain_data()
{
    QTest::addColumn<QByteArray>("brokenContent"); // null: no file at all
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("unreadable file") << QByteArray("not a picture");
}

void TestPictures::failedLoadIsTriedAgain()
{
    QFETCH(QByteArray, brokenContent);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("battery50.png"));
    if (!brokenContent.isNull()) {
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(brokenContent);
    }
    Pictures pictures(folder.path());

    // Asking twice while the file is broken still gives null; the size check below then shows that
    // neither failure was kept.
    QVERIFY(pictures.battery50().isNull());
    QVERIFY(pictures.battery50().isNull());

    // Its result goes unchecked because the missing-file row has nothing to remove; QFile::copy
    // does not overwrite, so a broken file must go first.
    QFile::remove(path);
    QVERIFY(QFile::copy(shipped(QStringLiteral("battery50.png")), path));
    QCOMPARE(pictures.battery50().size(), QSize(35, 20));
}

void TestPictures::loadedPictureIsNotReadAgain()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("batterylow.png"));
    QVERIFY(QFile::copy(shipped(QStringLiteral("batterylow.png")), path));
    Pictures pictures(folder.path());
    const QPixmap first = pictures.batterylow();
    QVERIFY(!first.isNull());

    // With the file gone, an equal cacheKey shows the same pixmap came back rather than a fresh
    // read.
    QVERIFY(QFile::remove(path));
    const QPixmap again = pictures.batterylow();

    QVERIFY(!again.isNull());
    QCOMPARE(again.cacheKey(), first.cacheKey());
}

void TestPictures::batteryDisplayShowsAPictureOnceItIsPutBack()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const auto& [fileName, accessor] : AccessorByFile) {
        if (fileName != "battery50.png")
            QVERIFY(QFile::copy(shipped(fileName), folder.filePath(fileName)));
    }
    WindowFixture fixture;
    fixture.test.platform.picturesFolder = folder.path();
    VornikBridge& window = fixture.rebuild();
    window.itsAlive = true; // the box has answered before: no service connection is started here

    // A first field of 700 shows the full battery; 500 asks for battery50.png, which is absent, so
    // the label stays empty, and stays so on the repeat.
    window.parseRudiData(QStringLiteral("700:20:30:0:0:0:0:0:2.107"));
    QCOMPARE(imageOf(window.batteryIcon()->pixmap()), imageOf(QPixmap(shipped("batteryfull.png"))));
    window.parseRudiData(QStringLiteral("500:20:30:0:0:0:0:0:2.107"));
    QVERIFY(window.batteryIcon()->pixmap().isNull());
    window.parseRudiData(QStringLiteral("500:20:30:0:0:0:0:0:2.107"));
    QVERIFY(window.batteryIcon()->pixmap().isNull());

    // Once the file is back, the same window shows it on the next status line.
    QVERIFY(QFile::copy(shipped("battery50.png"), folder.filePath("battery50.png")));
    window.parseRudiData(QStringLiteral("500:20:30:0:0:0:0:0:2.107"));
    QCOMPARE(imageOf(window.batteryIcon()->pixmap()), imageOf(QPixmap(shipped("battery50.png"))));
    // None of the failed loads raised a message box.
    QVERIFY(fixture.test.messageBoxes->shown.isEmpty());
}

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
