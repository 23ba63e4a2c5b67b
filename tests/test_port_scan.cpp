/*
 * Drives the window's port scan end to end, with three FakeBox pseudo-terminals as the platform's
 * ports and a ManualTimer for each port's probing time. init builds fresh boxes and a
 * WindowFixture on their names before every slot. cleanup destroys the fixture before the boxes,
 * the reverse of init's order. A scan writes S to each port in turn, judges the reply, and moves
 * to the next port only when timeUp fires the timer. The tests read the outcome from the port
 * selector, the status label, the preferences, the message boxes recorded by the test platform and
 * the serial log.
 */
#include "app/LogTags.h"
#include "fixtures/FakeBox.h"
#include "fixtures/LogReader.h"
#include "fixtures/WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The port list and the port scan, with three fake boxes on real pseudo-terminals as the system's ports.
class TestPortScan : public QObject
{
    Q_OBJECT

private:
    // Nine colon-separated parts ending in CR LF: a reply that judgeScanAnswer accepts as a box.
    static constexpr const char* Answer = "500:0:0:0:0:0:0:0:2.107\r\n";

    std::vector<std::unique_ptr<FakeBox>> mBoxes;
    std::unique_ptr<WindowFixture> mFixture;
    VornikBridge* mWindow = nullptr;
    TestPlatform* mTest = nullptr;
    Prefs* mPrefs = nullptr;

    FakeBox& box(int index) { return *mBoxes.at(index); }
    QString portName(int index) { return box(index).portName(); }
    // The cast is unchecked and relies on the fixture having installed a ManualTimer as the probe
    // timer.
    ManualTimer& probeTimer() { return static_cast<ManualTimer&>(*mWindow->probeTimer()); }
    QStringList rows() const
    {
        QStringList names;
        for (int row = 0; row < mWindow->portselector()->count(); ++row)
            names << mWindow->portselector()->itemText(row);
        return names;
    }
    QStringList scanLog() { return loggedMessages(*mWindow, LogTag::Serial); }
    // Samples a single pixel of the connect button's icon drawn at 40×40, so a change of icon
    // shows up as a different colour.
    QRgb dot() const { return mWindow->connectButton()->icon().pixmap(40, 40).toImage().pixel(27, 21); }
    // Ends the port being probed, as its five seconds would.
    void timeUp() { QVERIFY(probeTimer().fire()); }

private slots:
    void init()
    {
        // Cleared here as well, so a slot whose cleanup did not run leaves no boxes behind.
        mBoxes.clear();
        QStringList ports;
        for (int i = 0; i < 3; ++i) {
            mBoxes.push_back(std::make_unique<FakeBox>());
            QVERIFY(box(i).isValid());
            ports << portName(i);
        }
        mFixture = std::make_unique<WindowFixture>(ports);
        mWindow = mFixture->window.get();
        mTest = &mFixture->test;
        mPrefs = &mFixture->prefs;
        mWindow->_showLog_Action();
    }
    void cleanup()
    {
        mFixture.reset();
        mBoxes.clear();
    }

    void thePortListOffersTheStoredPort_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("selected");
        QTest::newRow("the second port") << "second" << 1;
        QTest::newRow("the last port") << "third" << 2;
        // Both nothing stored and a name missing from the list fall back to the first row.
        QTest::newRow("nothing stored") << "" << 0;
        QTest::newRow("a port no longer present") << "COM99" << 0;
    }

    void thePortListOffersTheStoredPort()
    {
        QFETCH(QString, stored);
        QFETCH(int, selected);
        // Replaces the fixture's port names, and enumeratePorts reads the new ones.
        mTest->ports->names = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
        mPrefs->Set(QStringLiteral("serial"), stored);
        // Clearing first means the rows come from this call alone, not from the list built when
        // the window opened.
        mWindow->portselector()->clear();
        mWindow->enumeratePorts();
        QCOMPARE(rows(), mTest->ports->names);
        QCOMPARE(mWindow->portselector()->currentIndex(), selected);
    }

    void aBoxOnTheFirstPortEndsTheScanAfterThatPort()
    {
        box(0).setStatusLine(Answer);
        QVERIFY(mWindow->_detectSerial_Action());
        // While the scan runs, Connect is disabled, the selector is emptied and the label names
        // the port being checked.
        QVERIFY(!mWindow->connectButton()->isEnabled());
        QCOMPARE(dot(), qRgb(158, 159, 163));
        QCOMPARE(rows(), QStringList());
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Checking port ") + portName(0));

        // When the box is found, the selector holds only that port, and it is stored as the chosen
        // port.
        QTRY_COMPARE(rows(), QStringList({portName(0)}));
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Found a Korbo on ") + portName(0));
        QCOMPARE(mWindow->portselector()->currentIndex(), 0);
        QCOMPARE(mPrefs->Get("serial").toString(), portName(0));
        QCOMPARE(mWindow->currentProbe, 2);
        QVERIFY(mTest->messageBoxes->shown.isEmpty()); // the scan ends only when the port's time is up

        timeUp();
        QCOMPARE(mTest->messageBoxes->texts(),
                 QStringList({QStringLiteral("Scan completed. Your Korbo is connected to ") + portName(0)}));
        QCOMPARE(mTest->messageBoxes->shown[0].style, MsgBoxStyle::Plain);
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Scan completed"));
        QVERIFY(mWindow->connectButton()->isEnabled());
        QCOMPARE(dot(), qRgb(188, 0, 2));
        QVERIFY(!mWindow->probe()->isOpen());
        // The receive buffer is emptied once the scan ends.
        QVERIFY(mWindow->vornikResults.isEmpty());
        QVERIFY(!probeTimer().running());
        // Only port 0 was written to, which shows that the scan stopped after the first port.
        QCOMPARE(box(0).commands(), QList<QByteArray>({"S"}));
        QCOMPARE(box(1).received(), QByteArray());
        QCOMPARE(box(2).received(), QByteArray());
        // The "Data received" line gives the reply in hex, as hexBytes writes it.
        QCOMPARE(scanLog(),
                 QStringList({"Starting serial port scan", "Port set to " + portName(0), "Port opened, sending data",
                              "Data received: 35 30 30 3A 30 3A 30 3A 30 3A 30 3A 30 3A 30 3A 30 3A 32 "
                              "2E 31 30 37 0D 0A",
                              "Korbo detected", "Timer completed, closing " + portName(0), "Scan complete"}));
    }

    void noBoxAtAllProbesEveryPortAndOffersThemAllAgain()
    {
        // Storing port 1 checks that, when no box is found, the full list comes back with the
        // stored port still selected.
        mPrefs->Set(QStringLiteral("serial"), portName(1));
        mWindow->_detectSerial_Action();
        for (int port = 0; port < 3; ++port) {
            // Each port gets exactly one S, and currentProbe equals that port's index while it is
            // probed.
            QTRY_COMPARE(box(port).commands(), QList<QByteArray>({"S"}));
            QCOMPARE(mWindow->currentProbe, port);
            QVERIFY(mTest->messageBoxes->shown.isEmpty());
            timeUp();
        }
        QCOMPARE(rows(), mTest->ports->names);
        QCOMPARE(mWindow->portselector()->currentIndex(), 1);
        QCOMPARE(mTest->messageBoxes->texts(),
                 QStringList({"Scan completed. No Korbo found. Please check your Korbo is connected to the computer "
                              "and turned on"}));
        QCOMPARE(mTest->messageBoxes->shown[0].style, MsgBoxStyle::Warning);
        QCOMPARE(mPrefs->Get("serial").toString(), portName(1));
        QVERIFY(mWindow->connectButton()->isEnabled());
        QCOMPARE(dot(), qRgb(188, 0, 2));
        // Only the last three log lines are compared, so the per-port lines before them can vary.
        QCOMPARE(scanLog().mid(scanLog().size() - 3),
                 QStringList({"Timer completed, closing " + portName(2), "Scan complete", "No Korbo found"}));
    }

    void anAnswerInTwoPiecesIsJudgedWhole()
    {
        // On the first command, the box sends only the first piece of the reply.
        box(0).onCommand = [this](const QByteArray&) { box(0).send("500:0:0:0"); };
        mWindow->_detectSerial_Action();
        // The piece waits in the buffer, and nothing is logged as received until the reply is
        // complete.
        QTRY_COMPARE(mWindow->vornikResults, QByteArray("500:0:0:0"));
        QVERIFY(!scanLog().join('\n').contains(QStringLiteral("Data received")));
        // The rest ends in LF alone, so the logged hex ends in 0A rather than 0D 0A.
        box(0).send(":0:0:0:0:2.107\n");
        QTRY_COMPARE(rows(), QStringList({portName(0)}));
        QVERIFY(scanLog().contains(QStringLiteral("Data received: 35 30 30 3A 30 3A 30 3A 30 3A 30 3A 30 3A 30 3A 30 "
                                                  "3A 32 2E 31 30 37 0A")));
    }

    void anAnswerOfTenPartsIsNoBox()
    {
        // Ten parts is not a box, so the scan keeps going. It still waits for the port's time
        // before moving on.
        box(0).setStatusLine("500:0:0:0:0:0:0:0:0:2.107\n");
        mWindow->_detectSerial_Action();
        QTRY_VERIFY(scanLog().join('\n').contains(QStringLiteral("Data received: ")));
        QCOMPARE(rows(), QStringList());
        QCOMPARE(box(1).received(), QByteArray());
        timeUp();
        QTRY_COMPARE(box(1).commands(), QList<QByteArray>({"S"}));
        QCOMPARE(mWindow->currentProbe, 1);
    }

    void aPortThatKeepsTalkingIsHeldToABoundedBuffer()
    {
        mWindow->_detectSerial_Action();
        QTRY_COMPARE(box(0).commandCount(), 1);
        // 33 bytes repeated 20 times gives 660 bytes per burst, and 12 bursts give 7920 bytes.
        // That is well over the 4096 bytes the buffer may hold.
        const QByteArray chatter = QByteArray("not a box, just a chatty device\r\n").repeated(20);
        for (int burst = 1; burst <= 12; ++burst) {
            const auto reports = [this] { return scanLog().filter(QStringLiteral("Data received")).size(); };
            const qsizetype before = reports();
            box(0).send(chatter);
            // Waiting for one more report keeps the bursts from merging, so the bound is checked
            // after each one.
            QTRY_VERIFY(reports() > before);
            QVERIFY(mWindow->vornikResults.size() <= 4096);
        }
        QCOMPARE(rows(), QStringList());
        timeUp();
        QTRY_COMPARE(box(1).commandCount(), 1);
    }

    void aPortThatCannotBeOpenedStillGetsItsTime()
    {
        // Replaces port 0 with a path that cannot be opened. Box 0 is then never used.
        mTest->ports->names[0] = QStringLiteral("/nonexistent/port");
        box(1).setStatusLine(Answer);
        mWindow->_detectSerial_Action();
        // The open fails inside _detectSerial_Action itself, so the log line and the running timer
        // are there without waiting.
        QCOMPARE(scanLog().last(), QStringLiteral("Unable to open port"));
        QVERIFY(probeTimer().running());
        QCOMPARE(box(1).received(), QByteArray());
        timeUp();
        QTRY_COMPARE(rows(), QStringList({portName(1)}));
    }

    void anErrorOnTheProbedPortIsLoggedAndTheScanGoesOn()
    {
        mWindow->_detectSerial_Action();
        QTRY_COMPARE(box(0).commands().size(), 1);
        // vanish makes the port fail while the scan is probing it.
        box(0).vanish();
        QTRY_VERIFY(scanLog().contains(QStringLiteral("Port error")));
        QVERIFY(probeTimer().running());
        timeUp();
        QTRY_COMPARE(box(1).commands().size(), 1);
    }

    void findDuringAScanStartsAgainFromTheFirstPort()
    {
        mWindow->_detectSerial_Action();
        QTRY_COMPARE(box(0).commands().size(), 1);
        timeUp();
        QTRY_COMPARE(box(1).commands().size(), 1);
        QCOMPARE(mWindow->currentProbe, 1);

        // Box 0 now answers, so the second find, which starts again at port 0, must find it there.
        box(0).setStatusLine(Answer);
        mWindow->_detectSerial_Action();
        QCOMPARE(mWindow->currentProbe, 0);
        QTRY_COMPARE(rows(), QStringList({portName(0)}));
        // Box 0 has had two commands, one from each scan.
        QCOMPARE(box(0).commands().size(), 2);
        timeUp();
        // Only one message box appears: the interrupted first scan shows none.
        QCOMPARE(mTest->messageBoxes->shown.size(), 1);
        QVERIFY(!probeTimer().running());
    }

    void findClosesAnOpenLink()
    {
        // vornikserial is the connection link, separate from the probe port used by the scan.
        mWindow->vornikserial()->setPortName(portName(2));
        QVERIFY(mWindow->vornikserial()->Open());
        mWindow->_detectSerial_Action();
        QVERIFY(!mWindow->vornikserial()->isOpen());
    }
};

QTEST_MAIN(TestPortScan)
#include "test_port_scan.moc"
