#include "app/Prefs.h"
#include "fixtures/PrefsFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestPrefs : public QObject
{
    Q_OBJECT

private:
    Prefs makePrefs() const { return Prefs(QStringLiteral("VornikConnect"), mData->dataPath()); }
    QString folderPath() const { return mData->folderPath(); }
    QString filePath() const { return mData->filePath(); }
    void writeFile(const QByteArray& text) { QVERIFY(mData->write(text)); }
    QByteArray readFile() const { return mData->read(); }

    std::unique_ptr<PrefsFolder> mData;

private slots:
    void init() { mData = std::make_unique<PrefsFolder>(); }

    void getOfAnAbsentKeyRaisesWithItsName()
    {
        Prefs prefs = makePrefs();
        try {
            prefs.Get(QStringLiteral("maxA"));
            QFAIL("no exception");
        } catch (const PreferenceNotFoundException& e) {
            QCOMPARE(e.message(), QStringLiteral("Preference value 'maxA' does not exist."));
        }
    }

    void firstLoadCreatesTheFolderAndTheFirstSaveTheFile()
    {
        Prefs prefs = makePrefs();
        QVERIFY(!prefs.Save()); // no Load has chosen a file yet
        QVERIFY(!QFileInfo::exists(folderPath()));

        QVERIFY(!prefs.Load());
        QVERIFY(QFileInfo(folderPath()).isDir());
        QVERIFY(!QFileInfo::exists(filePath()));

        prefs.assignDefaults();
        QVERIFY(prefs.Save());
        const QByteArray text = readFile();
        QVERIFY(text.contains("\n    \"")); // indented, one member a line
        const QJsonObject stored = QJsonDocument::fromJson(text).object();
        QCOMPARE(stored.size(), 10);
        QCOMPARE(stored.value("monitor").toVariant(), QVariant(qint64(1)));
        QCOMPARE(stored.value("maxA").toString(), QStringLiteral("100"));
        QCOMPARE(stored.value("limitA").isBool(), true);
        QCOMPARE(stored.value("serial").toString(), QString());
    }

    void valuesSurviveASaveAndALoadWithTheirTypes()
    {
        Prefs prefs = makePrefs();
        prefs.Load();
        prefs.assignDefaults();
        prefs.Set(QStringLiteral("maxA"), QStringLiteral("42"));
        prefs.Set(QStringLiteral("limitB"), true);
        prefs.Set(QStringLiteral("monitor"), qint64(2));
        prefs.Set(QStringLiteral("serial"), QStringLiteral("COM3"));
        QVERIFY(prefs.Save());

        Prefs again = makePrefs();
        QVERIFY(again.Load());
        QCOMPARE(again.Get("maxA"), QVariant(QStringLiteral("42")));
        QCOMPARE(again.Get("limitB"), QVariant(true));
        QCOMPARE(again.Get("monitor").toLongLong(), qint64(2));
        QCOMPARE(again.Get("serial").toString(), QStringLiteral("COM3"));
    }

    void membersBesidesTheKeysAreKeptAndWrittenBack()
    {
        writeFile(R"({"maxA": "7", "colour": "blue", "nested": {"a": [1, 2]}})");
        Prefs prefs = makePrefs();
        QVERIFY(prefs.Load());
        QCOMPARE(prefs.Get("colour").toString(), QStringLiteral("blue"));
        QVERIFY(prefs.Save());
        const QJsonObject stored = QJsonDocument::fromJson(readFile()).object();
        QCOMPARE(stored.value("colour").toString(), QStringLiteral("blue"));
        QCOMPARE(stored.value("nested").toObject().value("a").toArray().size(), 2);
        QCOMPARE(stored.value("maxA").toString(), QStringLiteral("7"));
    }

    void assigningAnotherTypeStoresThatType()
    {
        Prefs prefs = makePrefs();
        prefs.Load();
        prefs.assignDefaults();
        prefs.Set(QStringLiteral("monitor"), QStringLiteral("2"));
        QVERIFY(prefs.Save());
        QVERIFY(QJsonDocument::fromJson(readFile()).object().value("monitor").isString());
    }

    void filesThatLackKeysGetTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("an object without some keys") << QByteArray(R"({"maxA": "60", "power": true})") << true;
        QTest::newRow("an empty object") << QByteArray("{}") << true;
        QTest::newRow("a blank file") << QByteArray("") << true;
        QTest::newRow("white space only") << QByteArray(" \r\n\t ") << true;
        QTest::newRow("malformed JSON") << QByteArray(R"({"maxA": )") << false;
        QTest::newRow("a top-level array") << QByteArray("[1, 2, 3]") << false;
        QTest::newRow("a top-level number") << QByteArray("12") << false;
    }

    // Whatever a file on disk holds, no reader meets a missing key: Load fills the gaps, or answers False and
    // the application assigns every default.
    void filesThatLackKeysGetTheDefaults()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, loaded);
        writeFile(text);
        Prefs prefs = makePrefs();
        QCOMPARE(prefs.Load(), loaded);
        if (!loaded)
            prefs.assignDefaults();
        for (const auto& [key, value] : Prefs::defaults())
            QVERIFY2(prefs.contains(key), qPrintable(key));
        if (text.contains("maxA\": \"60")) {
            QCOMPARE(prefs.Get("maxA").toString(), QStringLiteral("60"));
            QCOMPARE(prefs.Get("power").toBool(), true);
            QCOMPARE(prefs.Get("maxB").toString(), QStringLiteral("100"));
        }
    }

    void malformedFileIsReplacedAtTheNextSave()
    {
        writeFile("not json at all");
        Prefs prefs = makePrefs();
        QVERIFY(!prefs.Load());
        prefs.assignDefaults();
        QVERIFY(prefs.Save());
        QCOMPARE(QJsonDocument::fromJson(readFile()).object().size(), 10);
    }

    void storedMonitorOutsideTheThreeOptionsReadsAsOne_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("0") << QByteArray("0") << qint64(0);
        QTest::newRow("2") << QByteArray("2") << qint64(2);
        QTest::newRow("2 as text") << QByteArray("\"2\"") << qint64(2);
        QTest::newRow("3") << QByteArray("3") << qint64(1);
        QTest::newRow("-1") << QByteArray("-1") << qint64(1);
        QTest::newRow("1.5") << QByteArray("1.5") << qint64(1);
        QTest::newRow("text") << QByteArray("\"abc\"") << qint64(1);
        QTest::newRow("null") << QByteArray("null") << qint64(1);
        QTest::newRow("an object") << QByteArray("{}") << qint64(1);
    }

    void storedMonitorOutsideTheThreeOptionsReadsAsOne()
    {
        QFETCH(QByteArray, stored);
        QFETCH(qint64, expected);
        writeFile("{\"monitor\": " + stored + "}");
        Prefs prefs = makePrefs();
        QVERIFY(prefs.Load());
        QCOMPARE(prefs.Get("monitor").toLongLong(), expected);
    }

    // The new text replaces the file as a whole: someone holding the old file still reads it complete.
    void saveReplacesTheFileRatherThanRewritingIt()
    {
        writeFile(R"({"maxA": "11"})");
        Prefs prefs = makePrefs();
        QVERIFY(prefs.Load());
        QFile oldFile(filePath());
        QVERIFY(oldFile.open(QIODevice::ReadOnly));

        prefs.Set(QStringLiteral("maxA"), QStringLiteral("22"));
        QVERIFY(prefs.Save());
        QCOMPARE(oldFile.readAll(), QByteArray(R"({"maxA": "11"})"));
        QCOMPARE(QJsonDocument::fromJson(readFile()).object().value("maxA").toString(), QStringLiteral("22"));
    }

    void aFailedSaveAnswersFalseAndLeavesTheFileAlone()
    {
        writeFile(R"({"maxA": "11"})");
        Prefs prefs = makePrefs();
        QVERIFY(prefs.Load());
        // Put a directory where the file was: nothing can be written over it.
        QVERIFY(QFile::remove(filePath()));
        QVERIFY(QDir().mkpath(filePath()));
        QVERIFY(!prefs.Save());
        QVERIFY(QFileInfo(filePath()).isDir());
    }

    void aFileThatCannotBeReadIsNeverOverwritten()
    {
        QVERIFY(QDir().mkpath(filePath())); // a directory cannot be read as the file
        Prefs prefs = makePrefs();
        QVERIFY(!prefs.Load());
        prefs.assignDefaults();
        QVERIFY(!prefs.Save());
        QVERIFY(QFileInfo(filePath()).isDir());
    }

    void aFolderThatCannotBeCreatedMakesLoadAndSaveAnswerFalse()
    {
        QVERIFY(mData->blockFolder());
        Prefs prefs = makePrefs();
        QVERIFY(!prefs.Load());
        prefs.assignDefaults();
        QVERIFY(!prefs.Save());
        QVERIFY(QFileInfo(folderPath()).isFile());
    }

    void noApplicationDataFolderMakesLoadAnswerFalse()
    {
        Prefs prefs(QStringLiteral("VornikConnect"), QString());
        QVERIFY(!prefs.Load());
        QVERIFY(!prefs.Save());
    }
};

QTEST_GUILESS_MAIN(TestPrefs)
#include "test_prefs.moc"
