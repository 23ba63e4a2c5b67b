/*
 * Tests Prefs, a store that keeps named values in a JSON file under a data folder, by writing or
 * damaging that file and then checking what Load, assignDefaults, Set, Get and Save answer and
 * what bytes they leave on disk. Each test gets a fresh PrefsFolder from init and builds stores on
 * its data path, so a second store in the same test reads what the first one saved. Save only
 * works after a Load has chosen a file. A file that Load rejects is kept as a ".bad" copy before
 * it is replaced, and a file that cannot be read is never overwritten. Reads that could block or
 * exhaust memory run in a forked, time- and memory-bounded child.
 */
#include "app/Prefs.h"
#include "fixtures/PrefsFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Each private slot is a test function, and init runs before each test and each data row, so no
// test sees another's files.
class TestPrefs : public QObject
{
    Q_OBJECT

private:
    // Every call makes a new store on the same path, so a second store stands in for the next
    // start of the application.
    Prefs makePrefs() const { return Prefs(QStringLiteral("VornikConnect"), mData->dataPath()); }
    QString folderPath() const { return mData->folderPath(); }
    QString filePath() const { return mData->filePath(); }
    void writeFile(const QByteArray& text) { QVERIFY(mData->write(text)); }
    QByteArray readFile() const { return mData->read(); }

    // Save writes the text of a rejected file here, beside the store's own file, before it writes
    // the new text.
    QString badCopyPath() const { return filePath() + QStringLiteral(".bad"); }
    QByteArray readBadCopy() const
    {
        QFile file(badCopyPath());
        // A missing copy reads as an empty array rather than failing, so tests can compare it
        // directly.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Loads, assigns the defaults and saves in a child process, bounded in time and memory, so that a store
    // that waits on a FIFO or reads an endless device fails the test rather than hanging or exhausting it.
    // Answers 0 when Load and Save both answered False, 1 when Load answered True, 2 when only Save did, and
    // 100 plus the signal when the child was ended by one.
    int loadAndSaveInAChild() const;

    // Replaced in init, so each test starts with its own fixture.
    std::unique_ptr<PrefsFolder> mData;

private slots:
    void init() { mData = std::make_unique<PrefsFolder>(); }

    // A store that has never been loaded or given defaults holds no keys, so Get throws, and the
    // message quotes the key it was asked for.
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

        // Load on a missing file answers False but still creates the folder; the file itself only
        // appears at the first successful Save.
        QVERIFY(!prefs.Load());
        QVERIFY(QFileInfo(folderPath()).isDir());
        QVERIFY(!QFileInfo::exists(filePath()));

        prefs.assignDefaults();
        QVERIFY(prefs.Save());
        const QByteArray text = readFile();
        QVERIFY(text.contains("\n    \"")); // indented, one member a line
        const QJsonObject stored = QJsonDocument::fromJson(text).object();
        // Ten is the number of members that assignDefaults writes into a fresh file.
        QCOMPARE(stored.size(), 10);
        // Comparing through toVariant with a qint64 checks that monitor is stored as a whole JSON
        // number, not as text.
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
        // One value each of string, bool and integer kind, so the second store checks that every
        // kind comes back through the file unchanged.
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
        // Members that are not among the defaults, including a nested object, are readable through
        // Get and are written back by Save.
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
        // Set does not convert to the default's type: a string given for monitor is saved as a
        // JSON string.
        prefs.Set(QStringLiteral("monitor"), QStringLiteral("2"));
        QVERIFY(prefs.Save());
        QVERIFY(QJsonDocument::fromJson(readFile()).object().value("monitor").isString());
    }

    // The loaded column is what Load must answer: blank and whitespace-only files count as loaded,
    // while malformed text or a top level that is not an object answers False.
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
        // Only the first row holds maxA "60": its own values must survive, while the absent maxB
        // gets the default "100".
        if (text.contains("maxA\": \"60")) {
            QCOMPARE(prefs.Get("maxA").toString(), QStringLiteral("60"));
            QCOMPARE(prefs.Get("power").toBool(), true);
            QCOMPARE(prefs.Get("maxB").toString(), QStringLiteral("100"));
        }
    }

    void aKeyBegunWithAByteOrderMarkIsReadUnderItsName_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("maxA");
        // The maxA column is the value Get must return: when both a marked and a plain key are
        // present, the plain key's "7" wins whichever comes first.
        QTest::newRow("the mark alone") << QByteArray("{\"\xEF\xBB\xBFmaxA\": \"5\"}") << "5";
        QTest::newRow("the mark before the plain key")
            << QByteArray("{\"\xEF\xBB\xBFmaxA\": \"5\", \"maxA\": \"7\"}") << "7";
        QTest::newRow("the mark after the plain key")
            << QByteArray("{\"maxA\": \"7\", \"\xEF\xBB\xBFmaxA\": \"5\"}") << "7";
        // Written back, an escaped mark would be a raw one.
        QTest::newRow("the mark as an escape") << QByteArray("{\"\\ufeffmaxA\": \"5\"}") << "5";
        // A raw mark followed by an escaped one still reads as the plain name.
        QTest::newRow("two marks") << QByteArray("{\"\xEF\xBB\xBF\\ufeffmaxA\": \"5\"}") << "5";
    }

    // Qt reads a key that begins with the raw bytes EF BB BF as the name without them; what is read is what
    // is shown, and what is shown is what the next save and the next start find.
    void aKeyBegunWithAByteOrderMarkIsReadUnderItsName()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, maxA);
        writeFile(text);
        Prefs prefs = makePrefs();
        QVERIFY(prefs.Load());
        QCOMPARE(prefs.Get("maxA").toString(), maxA);

        QVERIFY(prefs.Save());
        // The saved text holds a single maxA key, so the marked duplicate is not written back
        // beside the plain one.
        QCOMPARE(readFile().count("maxA\""), 1);
        Prefs again = makePrefs();
        QVERIFY(again.Load());
        QCOMPARE(again.Get("maxA").toString(), maxA);
    }

    void aMarkedKeyThatHoldsAnEscapeIsKept_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Each row's key holds an escape after one or more marks, and one row has a key with a
        // trailing tab that must stay distinct from the plain maxA.
        QTest::newRow("an escaped mark") << QByteArray("{\"\\ufeff\\\"x\": 1}");
        QTest::newRow("a raw mark") << QByteArray("{\"\xEF\xBB\xBF\\\"x\": 1}");
        QTest::newRow("two raw marks") << QByteArray("{\"\xEF\xBB\xBF\xEF\xBB\xBFx\\n\": 1}");
        QTest::newRow("beside the name without it") << QByteArray("{\"\\\"x\": 1, \"\\ufeff\\\"x\": 2}");
        QTest::newRow("a program's key") << QByteArray("{\"\\ufeffmaxA\\t\": \"5\", \"maxA\": \"7\"}");
    }

    // Qt reads a key that holds an escape with its leading marks, and a save writes it so that the next load
    // finds it again: every member comes back unchanged.
    void aMarkedKeyThatHoldsAnEscapeIsKept()
    {
        QFETCH(QByteArray, text);
        writeFile(text);
        Prefs prefs = makePrefs();
        QVERIFY(prefs.Load());
        QVERIFY(prefs.Save());

        // The expected members come from Qt's own parse of the given text; a missing key is
        // printed percent-encoded so that marks and control characters are visible.
        const QJsonObject given = QJsonDocument::fromJson(text).object();
        const QJsonObject saved = QJsonDocument::fromJson(readFile()).object();
        for (auto member = given.begin(); member != given.end(); ++member) {
            QVERIFY2(saved.contains(member.key()), qPrintable(member.key().toUtf8().toPercentEncoding()));
            QCOMPARE(saved.value(member.key()), member.value());
        }
    }

    void malformedFileIsReplacedAtTheNextSave()
    {
        writeFile("not json at all");
        Prefs prefs = makePrefs();
        QVERIFY(!prefs.Load());
        prefs.assignDefaults();
        // Save answers True over a file that Load could read but not parse, and the new text holds
        // the ten defaults.
        QVERIFY(prefs.Save());
        QCOMPARE(QJsonDocument::fromJson(readFile()).object().size(), 10);
    }

    // Only 0 and 2, as a number or as the text "2", are kept; every other row, including 3, -1,
    // 1.5, text, null and an object, reads back as 1.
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
        // The file holds monitor alone, yet Load answers True because it fills the missing keys
        // with their defaults.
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
        // This handle stays open across Save: if Save wrote into the same file, readAll would see
        // the new text instead of the old.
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
        // Save answers False, and the directory is still in place afterwards.
        QVERIFY(!prefs.Save());
        QVERIFY(QFileInfo(filePath()).isDir());
    }

    void aFileThatCannotBeReadIsNeverOverwritten()
    {
        QVERIFY(QDir().mkpath(filePath())); // a directory cannot be read as the file
        Prefs prefs = makePrefs();
        QVERIFY(!prefs.Load());
        prefs.assignDefaults();
        // The folder is writable, yet Save refuses: a path that Load could not read is never
        // replaced.
        QVERIFY(!prefs.Save());
        QVERIFY(QFileInfo(filePath()).isDir());
    }

    // A save that stops half-way (here the write meets the file size limit) leaves the previous file whole and
    // no partial file beside it.
    void aSaveThatFailsHalfWayLeavesThePreviousFileWhole()
    {
        const QByteArray before = R"({"maxA": "11"})";
        writeFile(before);
        Prefs prefs = makePrefs();
        QVERIFY(prefs.Load());
        // 64 Ki characters of text make the saved JSON far larger than the 4096-byte limit set
        // below.
        prefs.Set(QStringLiteral("notes"), QString(64 * 1024, QLatin1Char('x')));

        // SIGXFSZ is ignored so that passing the limit makes the write fail with an error instead
        // of killing the test. The limit and the handler are both restored before any check,
        // because a failing QVERIFY returns early.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previousLimit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        rlimit limit = previousLimit;
        // Only the soft limit is lowered; the hard limit is unchanged, so the later setrlimit can
        // raise the soft limit back.
        limit.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const bool saved = prefs.Save();
        setrlimit(RLIMIT_FSIZE, &previousLimit);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(!saved);
        QCOMPARE(readFile(), before);
        // Hidden entries are listed too, so a leftover temporary file whose name begins with a dot
        // would also fail the check.
        QCOMPARE(QDir(folderPath()).entryList(QDir::Files | QDir::Hidden), QStringList{"VornikConnect.txt"});
    }

    // Making a temporary file needs a folder that takes new files; the file itself is written in place then.
    void aFolderThatTakesNoNewFilesStillTakesTheSave()
    {
        writeFile(R"({"maxA": "11"})");
        Prefs prefs = makePrefs();
        QVERIFY(prefs.Load());
        prefs.Set(QStringLiteral("maxA"), QStringLiteral("22"));
        {
            // While this guard lives, the probe shows that the folder refuses new files; leaving
            // the block ends it before the file is read back.
            ClosedFolder closed(folderPath());
            QFile probe(folderPath() + QStringLiteral("/probe"));
            QVERIFY2(!probe.open(QIODevice::WriteOnly), "the folder still takes new files");
            QVERIFY(prefs.Save());
        }
        QCOMPARE(QJsonDocument::fromJson(readFile()).object().value("maxA").toString(), QStringLiteral("22"));
    }

    void aRejectedFileIsKeptBesideTheFirstSave_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("malformed JSON") << QByteArray(R"({"maxA": )");
        QTest::newRow("a byte that is not UTF-8") << QByteArray("{\"maxA\": \"6\xff\"}");
        // 4096 nested arrays are deeper than the parser accepts, so the file is rejected even
        // though its brackets balance.
        QTest::newRow("nesting too deep for the parser") << QByteArray(4096, '[') + QByteArray(4096, ']');
        QTest::newRow("a top-level array") << QByteArray("[1, 2, 3]");
    }

    void aRejectedFileIsKeptBesideTheFirstSave()
    {
        QFETCH(QByteArray, text);
        writeFile(text);
        QFile older(badCopyPath());
        // An older copy already stands at the .bad path, so the check below proves the first Save
        // overwrites it with the rejected text.
        QVERIFY(older.open(QIODevice::WriteOnly) && older.write("an older copy") > 0);
        older.close();

        Prefs prefs = makePrefs();
        QVERIFY(!prefs.Load());
        prefs.assignDefaults();
        QVERIFY(prefs.Save());
        QCOMPARE(readBadCopy(), text);
        QCOMPARE(QJsonDocument::fromJson(readFile()).object().size(), 10);

        // Later saves replace a file of the store's own; the copy stays as it was.
        prefs.Set(QStringLiteral("maxA"), QStringLiteral("30"));
        QVERIFY(prefs.Save());
        QCOMPARE(readBadCopy(), text);
    }

    void aRejectedFileThatCannotBeKeptIsNotReplaced()
    {
        writeFile("not json at all");
        QVERIFY(QDir().mkpath(badCopyPath())); // nothing can be written over a directory
        Prefs prefs = makePrefs();
        QVERIFY(!prefs.Load());
        prefs.assignDefaults();
        QVERIFY(!prefs.Save());
        // The rejected text cannot be kept because a directory stands at the copy's path, so Save
        // answers False and the original bytes stay exactly as they were.
        QCOMPARE(readFile(), QByteArray("not json at all"));
    }

    void aLoadedFileLeavesNoCopy()
    {
        writeFile(R"({"maxA": "11"})");
        Prefs prefs = makePrefs();
        QVERIFY(prefs.Load());
        QVERIFY(prefs.Save());
        // A file that loaded is replaced without any copy being made.
        QVERIFY(!QFileInfo::exists(badCopyPath()));
    }

    void onlyARegularFileOfBoundedSizeIsRead_data()
    {
        QTest::addColumn<QString>("kind");
        // Three kinds of path Load must not read: a FIFO, whose open would block with no writer; a
        // link to an endless device; and a regular file one byte past MaxFileSize.
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to an endless device") << "link to /dev/zero";
        QTest::newRow("a file one byte over the size limit") << "huge";
    }

    void onlyARegularFileOfBoundedSizeIsRead()
    {
        QFETCH(QString, kind);
        // No Load has created the folder yet, so the test makes it before placing the path.
        QVERIFY(QDir().mkpath(folderPath()));
        const QByteArray path = QFile::encodeName(filePath());
        if (kind == "fifo")
            QCOMPARE(mkfifo(path.constData(), 0600), 0);
        else if (kind == "link to /dev/zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), filePath()));
        else
            QVERIFY(mData->write("{}") && QFile::resize(filePath(), Prefs::MaxFileSize + 1));

        // 0 means both Load and Save answered False; a child that blocks is ended by its alarm and
        // gives 100 plus that signal's number instead.
        QCOMPARE(loadAndSaveInAChild(), 0);

        // Still there as it was: never overwritten.
        struct stat status
        {
        };
        // lstat inspects the link itself rather than /dev/zero, so the check sees what is stored
        // at the path.
        QCOMPARE(lstat(path.constData(), &status), 0);
        if (kind == "fifo")
            QVERIFY(S_ISFIFO(status.st_mode));
        else if (kind == "link to /dev/zero")
            QCOMPARE(QFileInfo(filePath()).symLinkTarget(), QStringLiteral("/dev/zero"));
        else
            QCOMPARE(qint64(status.st_size), Prefs::MaxFileSize + 1);
        QVERIFY(!QFileInfo::exists(badCopyPath()));
    }

    void aFileAtTheSizeLimitIsRead()
    {
        QByteArray text = R"({"maxA": "12"})";
        // The text is padded with spaces to exactly MaxFileSize bytes, so a file at the limit must
        // still load: the 14 bytes of JSON get MaxFileSize − 14 spaces.
        text.append(Prefs::MaxFileSize - text.size(), ' ');
        writeFile(text);
        Prefs prefs = makePrefs();
        QVERIFY(prefs.Load());
        QCOMPARE(prefs.Get("maxA").toString(), QStringLiteral("12"));
    }

    void aFolderThatCannotBeCreatedMakesLoadAndSaveAnswerFalse()
    {
        // blockFolder leaves a regular file where the folder should be, as the final check
        // confirms.
        QVERIFY(mData->blockFolder());
        Prefs prefs = makePrefs();
        QVERIFY(!prefs.Load());
        prefs.assignDefaults();
        QVERIFY(!prefs.Save());
        QVERIFY(QFileInfo(folderPath()).isFile());
    }

    void noApplicationDataFolderMakesLoadAnswerFalse()
    {
        // With an empty data path there is no folder to use: both calls answer False without
        // throwing.
        Prefs prefs(QStringLiteral("VornikConnect"), QString());
        QVERIFY(!prefs.Load());
        QVERIFY(!prefs.Save());
    }
};

int TestPrefs::loadAndSaveInAChild() const
{
    // The parent only waits; the child runs the Load and Save that might block or allocate without
    // bound.
    const pid_t child = fork();
    if (child == 0) {
        // If Load blocks, for example on the FIFO, SIGALRM's default action ends the child after
        // five seconds.
        alarm(5);
        // Room for the largest file the store reads, and little more.
        long pages = 0;
        // The first field of statm is the process's total size in pages; if it cannot be read,
        // pages stays 0 and the cap is just the 256 MiB margin.
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 256 * 1024 * 1024;
        const rlimit memory{room, room};
        // Capping the address space makes an endless read fail to allocate instead of exhausting
        // the machine; the cap applies only to the child.
        setrlimit(RLIMIT_AS, &memory);
        Prefs prefs = makePrefs();
        const bool loaded = prefs.Load();
        prefs.assignDefaults();
        const bool saved = prefs.Save();
        // _exit skips atexit handlers and static destructors copied from the parent, such as Qt's,
        // and does not flush stdio buffers a second time.
        _exit(loaded ? 1 : saved ? 2 : 0);
    }
    int status = 0;
    // A failed fork or waitpid answers -1, which no test expects.
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    // A child killed by SIGKILL (9), for example, gives 109; a normal exit gives the code passed
    // to _exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Builds a main without a GUI application for the test object; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPrefs)
#include "test_prefs.moc"
