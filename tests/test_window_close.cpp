#include "app/App.h"
#include "app/LogTags.h"
#include "app/logwindow.h"
#include "fixtures/FakePlatform.h"
#include "fixtures/PrefsFolder.h"
#include "fixtures/RecordingSerialPort.h"
#include "fixtures/ServiceRoad.h"
#include "fixtures/WindowFixture.h"
#include "ui/MainMenuBar.h"
#include "ui/about.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

// Closing the main window closes the log and About windows and ends every session; closing it or choosing Exit
// ends the program with the preferences saved.
class TestWindowClose : public QObject
{
    Q_OBJECT

private:
    static VornikBridge* runningMainWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<VornikBridge*>(widget))
                return window;
        }
        return nullptr;
    }
    static QStringList visibleWindows()
    {
        QStringList titles;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                titles << widget->windowTitle();
        }
        return titles;
    }

    // Runs the whole program; once its event loop runs, opens what the row asks for and ends it as asked.
    // Returns whether the program ended by itself (a guard ends it after ten seconds otherwise).
    bool runAndEnd(const std::function<void(VornikBridge&)>& end, bool openLog, bool openAbout)
    {
        App app(mTest.platform, mData.dataPath());
        bool endedByGuard = false;
        QTimer::singleShot(0, qApp, [&] {
            VornikBridge* window = runningMainWindow();
            QVERIFY(window);
            if (openLog)
                window->_showLog_Action(0);
            if (openAbout)
                window->_FileAbout_Action();
            window->maxA()->setText("edited but not saved");
            end(*window);
            mVisibleAfterEnd = visibleWindows();
        });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [&] {
            endedByGuard = true;
            QCoreApplication::exit(99);
        });
        guard.start(10'000);
        app.exec();
        return !endedByGuard;
    }

    // Every port the window makes from now on notes what is done with it, here.
    static std::shared_ptr<QStringList> recordPorts(ServiceRoad& road)
    {
        auto record = std::make_shared<QStringList>();
        road.fixture.test.platform.newSerialPort = [record] { return std::make_unique<RecordingSerialPort>(record); };
        return record;
    }
    // Linked, and the box's answers to Connect and to the link have been read, the second passed on to the service.
    static bool linkAndHearTheBox(ServiceRoad& road)
    {
        return road.linkRemoteUser() && QTest::qWaitFor([&] {
                   return road.logged(LogTag::SerialIn).size() == 2 &&
                          road.service.lines().contains(QByteArray(ServiceRoad::StatusLine).trimmed());
               });
    }

    TestPlatform mTest;
    PrefsFolder mData;
    QStringList mVisibleAfterEnd;

private slots:
    void init()
    {
        mTest.ports->names = {QStringLiteral("COM1")};
        mVisibleAfterEnd = {QStringLiteral("not run")};
        mTest.messageBoxes->shown.clear();
        QVERIFY(mData.write(R"({"maxA": "35", "serial": "COM1"})"));
    }

    void closingClosesTheLogAndAboutWindows_data()
    {
        QTest::addColumn<bool>("openLog");
        QTest::addColumn<bool>("openAbout");
        QTest::newRow("neither open") << false << false;
        QTest::newRow("the log window open") << true << false;
        QTest::newRow("the About window open") << false << true;
        QTest::newRow("both open") << true << true;
    }

    void closingClosesTheLogAndAboutWindows()
    {
        QFETCH(bool, openLog);
        QFETCH(bool, openAbout);
        WindowFixture fixture;
        VornikBridge& window = *fixture.window;
        window.show();
        if (openLog)
            window._showLog_Action(0);
        if (openAbout)
            window._FileAbout_Action();

        QVERIFY(window.close());
        QCOMPARE(visibleWindows(), QStringList());
        QVERIFY(!window.logging);
        if (!openLog)
            QCOMPARE(window.findChild<logwindow*>(), nullptr); // none made just to be closed
        if (!openAbout)
            QCOMPARE(window.findChild<about*>(), nullptr);
        QTRY_VERIFY(!window.findChild<logwindow*>() && !window.findChild<about*>());
    }

    void closingTheMainWindowEndsTheProgramAndSavesThePreferences_data()
    {
        QTest::addColumn<bool>("openLog");
        QTest::addColumn<bool>("openAbout");
        QTest::newRow("nothing else open") << false << false;
        QTest::newRow("the log window left open") << true << false;
        QTest::newRow("the log and About windows left open") << true << true;
    }

    void closingTheMainWindowEndsTheProgramAndSavesThePreferences()
    {
        QFETCH(bool, openLog);
        QFETCH(bool, openAbout);
        QVERIFY(runAndEnd([](VornikBridge& window) { window.close(); }, openLog, openAbout));
        QCOMPARE(mVisibleAfterEnd, QStringList());
        const QJsonObject saved = QJsonDocument::fromJson(mData.read()).object();
        QCOMPARE(saved.size(), 10);
        QCOMPARE(saved.value("maxA").toString(), QStringLiteral("35")); // the store, not the unsaved page
        QCOMPARE(saved.value("serial").toString(), QStringLiteral("COM1"));
        QVERIFY(mTest.messageBoxes->shown.isEmpty());
    }

    // The quit is held up by a failed save's message while time passes and the service goes on sending: the
    // session ended with the close all the same, and the box has heard nothing after its "K".
    void closingEndsEverySessionWhateverTheQuitShows()
    {
        ServiceRoad road;
        QVERIFY(road.isValid());
        const auto portRecord = recordPorts(road);
        road.fixture.window.reset(); // the program opens its own
        FakeClock& clock = *road.fixture.test.clock;
        ScriptedMessageBoxes& boxes = *road.fixture.test.messageBoxes;
        App app(road.fixture.test.platform, road.fixture.data.dataPath());

        VornikBridge* window = nullptr;
        bool linked = false;
        bool savesFail = false;
        int commandsAtClose = 0;
        qsizetype serviceLinesAtClose = 0;
        QTimer::singleShot(0, qApp, [&] {
            window = runningMainWindow();
            road.drive(*window);
            linked = linkAndHearTheBox(road);
            if (!linked) {
                QCoreApplication::exit(1);
                return;
            }
            window->monitor10(0)->setChecked(true); // not polled, the box's last answer grows old
            clock.advance(25);
            commandsAtClose = road.box.commandCount();
            serviceLinesAtClose = road.service.lines().size();
            portRecord->clear();
            savesFail = road.fixture.data.blockFolder();
            window->close();
        });
        bool timersRunning = false;
        bool ticked = false;
        QStringList portRecordDuringQuit;
        boxes.whileOpen = [&](const ScriptedMessageBoxes::Shown& box) {
            if (box.text != QLatin1String(App::SaveFailedText))
                return;
            timersRunning = timersRunning || window->ping()->running() || window->fadetimer()->running();
            clock.advance(25);
            ticked = ticked || manual(window->ping())->fire();
            road.service.send("A40\r\n");
            QTRY_COMPARE(road.service.disconnectionCount(), 1);
            portRecordDuringQuit = *portRecord;
        };
        app.exec();

        QVERIFY(linked);
        QVERIFY(savesFail);
        QCOMPARE(boxes.texts(), QStringList(2, QString::fromLatin1(App::SaveFailedText)));
        QVERIFY(!timersRunning);
        QVERIFY(!ticked);
        QCOMPARE(portRecordDuringQuit, QStringList({"write K\r", "wait", "close"}));
        QTRY_COMPARE(road.box.commands().mid(commandsAtClose), QList<QByteArray>({"K"}));
        QCOMPARE(road.service.lines().mid(serviceLinesAtClose), QList<QByteArray>()); // not a word to the service
    }

    // A tick's message is open when the window closes (a quit closes every window): once it is answered, the
    // tick does nothing more.
    void closingUnderATickMessageEndsEverySession_data()
    {
        QTest::addColumn<bool>("timeOut"); // the time-out's message; otherwise the box watchdog's, answered Retry
        QTest::newRow("the time-out's message") << true;
        QTest::newRow("the box watchdog's message") << false;
    }
    void closingUnderATickMessageEndsEverySession()
    {
        QFETCH(bool, timeOut);
        ServiceRoad road;
        QVERIFY(road.isValid());
        const auto portRecord = recordPorts(road);
        VornikBridge& window = road.rebuild();
        FakeClock& clock = *road.fixture.test.clock;
        ScriptedMessageBoxes& boxes = *road.fixture.test.messageBoxes;
        QVERIFY(linkAndHearTheBox(road));
        window.monitor10(0)->setChecked(true); // not polled, the box's last answer grows old
        window.slaveTimeout()->setChecked(timeOut);
        window.timeoutMinutes()->setText("0.1");
        clock.advance(25);
        const int commands = road.box.commandCount();
        road.service.send("A30\r\n");
        QTRY_COMPARE(road.box.commandCount(), commands + 1);
        if (timeOut) {
            clock.advance(7);
        } else {
            // The watchdog asks a box that was written to before it reports it: this one stays silent.
            road.box.setStatusLine({});
            QVERIFY(manual(window.ping())->fire());
            QCOMPARE(boxes.shown.size(), 0);
            clock.advance(5);
        }

        boxes.answerNext(MsgBoxAnswer::Retry);
        QStringList portRecordAtClose;
        boxes.whileOpen = [&](const ScriptedMessageBoxes::Shown&) {
            window.close();
            portRecordAtClose = *portRecord;
        };
        QVERIFY(manual(window.ping())->fire());
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(portRecordAtClose.mid(portRecordAtClose.size() - 2), QStringList({"wait", "close"}));
        QVERIFY(portRecordAtClose.value(portRecordAtClose.size() - 3).endsWith("K\r")); // the outputs off, last
        QCOMPARE(*portRecord, portRecordAtClose);                                       // nothing after the close
        QVERIFY(!window.ping()->running());
    }

    void exitEndsTheProgramTheSameWay()
    {
        QVERIFY(runAndEnd([](VornikBridge& window) { window.mainMenuBar()->item("FileQuit")->trigger(); }, true, true));
        QCOMPARE(mVisibleAfterEnd, QStringList());
        QCOMPARE(QJsonDocument::fromJson(mData.read()).object().size(), 10);
    }
};

QTEST_MAIN(TestWindowClose)
#include "test_window_close.moc"
