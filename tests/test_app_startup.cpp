/*
 * Tests App start-up and quitting against a TestPlatform and a temporary PrefsFolder. With no
 * serial port the program warns and ends without a window or folder. A first start creates the
 * folder but writes no file until a save, and a stored file is loaded as written. Each quit path
 * saves, and a failed save shows "Could not save preferences" while the main window is still open.
 * Ending a session saves twice, as any quit does. The version numbers must agree with the project
 * file and the generated resource record.
 */
#include "app/App.h"
#include "fixtures/FakePlatform.h"
#include "fixtures/PrefsFolder.h"
#include "ui/VornikBridge.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSessionManager>
#include <QTimer>
#include <QtTest>

class TestAppStartup : public QObject
{
    Q_OBJECT

private:
    QString folderPath() const { return mData->folderPath(); }
    QString filePath() const { return mData->filePath(); }
    void writeFile(const QByteArray& text) { QVERIFY(mData->write(text)); }
    QJsonObject storedObject() const { return QJsonDocument::fromJson(mData->read()).object(); }
    // Counts only VornikBridge windows among the top-level widgets, so an open message box or
    // other top-level widget never adds to the count.
    static int openMainWindows()
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += qobject_cast<VornikBridge*>(widget) != nullptr;
        return count;
    }
    // Runs the whole program and quits it as soon as its event loop runs.
    int runAndQuit(App& app)
    {
        // A zero-delay timer fires only once exec() has started the event loop, so the count shows
        // what the running program has open.
        QTimer::singleShot(0, qApp, [this] {
            mWindowsWhileRunning = openMainWindows();
            QCoreApplication::quit();
        });
        return app.exec();
    }

    std::unique_ptr<PrefsFolder> mData;
    std::unique_ptr<TestPlatform> mTest;
    int mWindowsWhileRunning = 0;

private slots:
    void init()
    {
        mData = std::make_unique<PrefsFolder>();
        mTest = std::make_unique<TestPlatform>();
        // One port name gets start-up past the no-port check; the first test clears it to reach
        // that branch.
        mTest->ports->names = {QStringLiteral("/dev/null-port")};
        mWindowsWhileRunning = 0;
    }

    void withoutAnySerialPortTheProgramSaysSoAndEnds()
    {
        mTest->ports->names.clear();
        App app(mTest->platform, mData->dataPath());
        QCOMPARE(app.exec(), 0); // returns without running the event loop
        QCOMPARE(mTest->messageBoxes->shown.size(), 1);
        QCOMPARE(mTest->messageBoxes->shown[0].text,
                 QStringLiteral("No serial ports found. Have you plugged in the Threnly Interface cable, and installed "
                                "any drivers? Check your connections and restart Vornik Connect"));
        QCOMPARE(mTest->messageBoxes->shown[0].style, MsgBoxStyle::Warning);
        QCOMPARE(openMainWindows(), 0);
        // No preferences store is made on this path, and the next check shows the folder is not
        // created either.
        QCOMPARE(app.preferences(), nullptr);
        QVERIFY(!QFileInfo::exists(folderPath()));
    }

    void firstStartCreatesTheFolderAndHoldsTheDefaults()
    {
        App app(mTest->platform, mData->dataPath());
        // Event_Open is driven directly without exec(), so these checks see the state start-up
        // leaves before any event loop runs.
        QVERIFY(app.Event_Open());
        QVERIFY(QFileInfo(folderPath()).isDir());
        QVERIFY(!QFileInfo::exists(filePath())); // nothing written before the first save
        Prefs& prefs = *app.preferences();
        QCOMPARE(prefs.Get("monitor"), QVariant(qint64(1)));
        QCOMPARE(prefs.Get("maxA"), QVariant(QStringLiteral("100")));
        QCOMPARE(prefs.Get("maxB"), QVariant(QStringLiteral("100")));
        QCOMPARE(prefs.Get("limitA"), QVariant(false));
        QCOMPARE(prefs.Get("serial"), QVariant(QString()));
        QCOMPARE(prefs.Get("timeoutMinutes"), QVariant(QString()));
        QCOMPARE(prefs.Get("slaveTimeout"), QVariant(false));
    }

    void aStoredFileIsLoadedAsItStands()
    {
        // The file holds ten keys, the same count a full save writes (checked later as 10), and
        // its values differ from the defaults so loading can be told apart.
        writeFile(R"({"limitA": true, "limitB": false, "power": true, "program": false, "maxA": "35",
                      "maxB": "100", "monitor": 2, "serial": "COM7", "timeoutMinutes": "5", "slaveTimeout": true})");
        App app(mTest->platform, mData->dataPath());
        QVERIFY(app.Event_Open());
        QCOMPARE(app.preferences()->Get("maxA").toString(), QStringLiteral("35"));
        QCOMPARE(app.preferences()->Get("monitor").toLongLong(), qint64(2));
        QCOMPARE(app.preferences()->Get("serial").toString(), QStringLiteral("COM7"));
    }

    void theMainWindowRunsAndQuittingSavesTheStore()
    {
        // Text that does not parse leaves the defaults in force, so the quit writes a full ten-key
        // file with maxA back at "100" and shows no warning.
        writeFile("this is not JSON");
        App app(mTest->platform, mData->dataPath());
        QCOMPARE(runAndQuit(app), 0);
        QCOMPARE(mWindowsWhileRunning, 1);
        QCOMPARE(storedObject().size(), 10);
        QCOMPARE(storedObject().value("maxA").toString(), QStringLiteral("100"));
        QVERIFY(mTest->messageBoxes->shown.isEmpty());
    }

    void aFailedSaveAtQuitIsReportedByBothQuitEvents()
    {
        App app(mTest->platform, mData->dataPath());
        QVERIFY(app.Event_Open());
        // The folder disappears and a plain file takes its place: no save can succeed.
        QVERIFY(mData->blockFolder());

        // CancelClose answers false, so the quit is not held back even though its save failed;
        // each of the two events then tries its own save and warns once.
        QCOMPARE(app.Event_CancelClose(), false);
        app.Event_Close();
        QCOMPARE(mTest->messageBoxes->texts(), QStringList({QStringLiteral("Could not save preferences"),
                                                            QStringLiteral("Could not save preferences")}));
        QCOMPARE(mTest->messageBoxes->shown[0].style, MsgBoxStyle::Warning);
    }

    // Windows ends the process at log-off once the quit signal has run: the saves cannot wait for exec().
    void theQuitSignalSavesWhileTheMainWindowIsOpen()
    {
        App app(mTest->platform, mData->dataPath());
        QObject listener;
        QByteArray storedWhenSignalled;
        // The file is read at the moment this later-connected receiver gets the quit signal; ten
        // keys there show the save was already done.
        QTimer::singleShot(0, qApp, [&] {
            connect(qApp, &QCoreApplication::aboutToQuit, &listener, [&] { storedWhenSignalled = mData->read(); });
            QCoreApplication::quit();
        });
        QCOMPARE(app.exec(), 0);
        QCOMPARE(QJsonDocument::fromJson(storedWhenSignalled).object().size(), 10);
    }

    void eachFailedQuitSaveIsReportedWhileTheMainWindowIsOpen()
    {
        App app(mTest->platform, mData->dataPath());
        QList<int> windowsAtEachMessage;
        // Runs while each message box is open and records how many main windows exist at that
        // moment.
        mTest->messageBoxes->whileOpen = [&](const auto&) { windowsAtEachMessage << openMainWindows(); };
        QTimer::singleShot(0, qApp, [this] {
            QVERIFY(mData->blockFolder());
            QCoreApplication::quit();
        });
        QCOMPARE(app.exec(), 0);
        QCOMPARE(mTest->messageBoxes->texts(), QStringList(2, QStringLiteral("Could not save preferences")));
        // Both warnings came while the main window was still there, one for each quit save.
        QCOMPARE(windowsAtEachMessage, QList<int>({1, 1}));
    }

    // The system asks before it ends the session (CancelClose), and Qt's quit signal follows (Close): two saves
    // in all, as for any other quit.
    void anEndingSessionSavesOnceWhenItAsksAndOnceAtTheQuit()
    {
        // The session manager is looked up as a child of the application object, and the test
        // needs it to emit the commit request.
        auto* session = qApp->findChild<QSessionManager*>();
        QVERIFY(session);
        App app(mTest->platform, mData->dataPath());
        qsizetype messagesWhenAsked = -1;
        QTimer::singleShot(0, qApp, [&] {
            QVERIFY(mData->blockFolder());
            // Emitting the request directly stands for the system asking; the blocked folder makes
            // each save fail, so every save shows up as one warning.
            emit qApp->commitDataRequest(*session);
            messagesWhenAsked = mTest->messageBoxes->shown.size();
            QCoreApplication::quit();
        });
        QCOMPARE(app.exec(), 0);
        // Exactly one warning by the time of the question shows its save ran at once rather than
        // being put off to the quit.
        QCOMPARE(messagesWhenAsked, 1);
        QCOMPARE(mTest->messageBoxes->texts(), QStringList(2, QStringLiteral("Could not save preferences")));
    }

    // The system asked, but another program refused the end and the session goes on: the user's later quit is
    // an ordinary one, with both saves.
    void aQuitAfterARefusedSessionEndSavesTwice()
    {
        auto* session = qApp->findChild<QSessionManager*>();
        QVERIFY(session);
        App app(mTest->platform, mData->dataPath());
        QTimer::singleShot(0, qApp, [&] {
            emit qApp->commitDataRequest(*session);
            // The folder is blocked only after the refused end, so the save made when the system
            // asked succeeds silently and both warnings come from the ordinary quit.
            app.sessionEndRefused();
            QVERIFY(mData->blockFolder());
            QCoreApplication::quit();
        });
        QCOMPARE(app.exec(), 0);
        QCOMPARE(mTest->messageBoxes->texts(), QStringList(2, QStringLiteral("Could not save preferences")));
    }

    // The version is written once, as the project's; the version data and the executable's version record
    // follow it.
    void theVersionIsTheProjectsVersion()
    {
        // The project file lies one level above the assets folder, whose path the build passes in
        // as VORNIK_ASSETS_DIR.
        QFile project(QStringLiteral(VORNIK_ASSETS_DIR "/../CMakeLists.txt"));
        QVERIFY(project.open(QIODevice::ReadOnly));
        const QRegularExpressionMatch version =
            QRegularExpression(QStringLiteral(R"(project\(VornikConnect VERSION (\d+)\.(\d+)\.(\d+)\.(\d+))"))
                .match(QString::fromUtf8(project.readAll()));
        QVERIFY(version.hasMatch());
        // Entry 0 of the captures is the whole match; dropping it leaves the four version numbers
        // in order.
        const QStringList numbers = version.capturedTexts().mid(1);
        QCOMPARE(
            QStringList({QString::number(VersionData::MajorVersion), QString::number(VersionData::MinorVersion),
                         QString::number(VersionData::BugVersion), QString::number(VersionData::NonReleaseVersion)}),
            numbers);

        // The resource record is generated into the build tree, found relative to the test
        // executable's own folder.
        QFile record(QCoreApplication::applicationDirPath() + QStringLiteral("/../generated/VornikConnect.rc"));
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(record.readAll());
        // The numeric records join the numbers with commas; the FileVersion string joins them with
        // dots.
        QVERIFY(text.contains("\nFILEVERSION " + numbers.join(',') + "\n"));
        QVERIFY(text.contains("\nPRODUCTVERSION " + numbers.join(',') + "\n"));
        QVERIFY(text.contains("VALUE \"FileVersion\", \"" + numbers.join('.') + "\""));
    }

    void aFolderThatCannotBeCreatedStillGivesAUsableStore()
    {
        // The folder is blocked before construction; start-up still yields the default store and
        // shows no message, and any failure is left for a save.
        QVERIFY(mData->blockFolder());
        App app(mTest->platform, mData->dataPath());
        QVERIFY(app.Event_Open());
        QCOMPARE(app.preferences()->Get("maxA").toString(), QStringLiteral("100"));
        QVERIFY(mTest->messageBoxes->shown.isEmpty());
    }
};

QTEST_MAIN(TestAppStartup)
#include "test_app_startup.moc"
