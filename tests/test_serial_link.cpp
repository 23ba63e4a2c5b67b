/*
 * Drives the window's serial link against a fake box on a real pseudo-terminal, through the same
 * readers, parser and log that the program uses. Each test gets a new FakeBox and a window rebuilt
 * from a WindowFixture that lists the box's port, with logging switched on. Tests either open the
 * link and let the box send bytes, or call parseRudiData directly. They judge the outcome from
 * tagged log entries and window fields such as levelA, levelB, lastRead, itsAlive and
 * vornikResults. The fixture's fake clock fixes every time stamp, starting at 1'700'000'000.
 */
#include "app/LogTags.h"
#include "fixtures/FakeBox.h"
#include "fixtures/FakeService.h"
#include "fixtures/LogReader.h"
#include "fixtures/WindowFixture.h"

#include <QLabel>
#include <QtTest>

// The serial link as the window drives it, against a fake box on a real pseudo-terminal.
class TestSerialLink : public QObject
{
    Q_OBJECT

private:
    // Nine colon-separated fields. The tests below expect levelA = 100 / 2 = 50, levelB = 60 / 2 =
    // 30, and the firmware shown as the ninth field, "2.107".
    static constexpr const char* ValidLine = "500:100:60:0:0:0:0:0:2.107";

    std::unique_ptr<FakeBox> mBox;
    std::unique_ptr<WindowFixture> mFixture;
    // Points into the fixture's current window; each rebuild replaces that window, so this must be
    // refreshed after every rebuild.
    VornikBridge* mWindow = nullptr;
    // Borrowed from the fixture, which owns the clock.
    FakeClock* mClock = nullptr;

    void makeWindow()
    {
        // The old window is gone after rebuild, so a pointer kept from before would dangle.
        mWindow = &mFixture->rebuild();
        // The action toggles logging; a fresh window starts with it off, so every test here logs
        // unless it toggles again.
        mWindow->_showLog_Action();
    }
    void openLink()
    {
        // The name must be set before Open, which opens whatever port is named at that moment.
        mWindow->vornikserial()->setPortName(mBox->portName());
        QVERIFY(mWindow->vornikserial()->Open());
    }
    QStringList serialIn() { return loggedMessages(*mWindow, LogTag::SerialIn); }
    QImage assetImage(const char* file) const
    {
        // Both images are brought to one format because QImage equality also compares formats, not
        // only pixels.
        return QImage(QStringLiteral(VORNIK_ASSETS_DIR "/") + QLatin1String(file))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    QImage batteryShown() const
    {
        return mWindow->batteryIcon()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private slots:
    void init()
    {
        // The box comes first because the fixture is built with the box's port name.
        mBox = std::make_unique<FakeBox>();
        QVERIFY(mBox->isValid());
        mFixture = std::make_unique<WindowFixture>(QStringList{mBox->portName()});
        mClock = mFixture->test.clock.get();
        makeWindow();
    }
    void cleanup()
    {
        // The window goes before the pseudo-terminal its port points at.
        mFixture.reset();
        mBox.reset();
    }

    void aCommandLeavesAsOneLineEndedByCR()
    {
        openLink();
        mWindow->sendRudiCommand(QStringLiteral("S"));
        QTRY_COMPARE(mBox->received(), QByteArray("S\r"));
        // The write is stamped with the clock's time at that moment.
        QCOMPARE(mWindow->lastWrite, qint64(1'700'000'000));
        QCOMPARE(loggedMessages(*mWindow, LogTag::SerialOut), QStringList({"S"}));

        // A relayed command keeps its own line end in front of the CR; the log shows it trimmed.
        mClock->advance(7);
        // A command arriving with its own spacing and newline is written as given, then CR; the
        // box's byte stream accumulates "S\r" + " A40\n\r".
        mWindow->sendRudiCommand(QStringLiteral(" A40\n"));
        QTRY_COMPARE(mBox->received(), QByteArray("S\r A40\n\r"));
        // 1'700'000'000 + 7 advanced seconds.
        QCOMPARE(mWindow->lastWrite, qint64(1'700'000'007));
        QCOMPARE(loggedMessages(*mWindow, LogTag::SerialOut), QStringList({"S", "A40"}));
    }

    // The log shows no write that did not happen.
    void aCommandThatCannotBeWrittenIsLoggedAsNotSent_data()
    {
        QTest::addColumn<bool>("boxVanished");
        QTest::addColumn<QString>("command");
        QTest::newRow("a status request on a link never opened") << false << "S";
        QTest::newRow("a status request to a box that vanished") << true << "S";
        QTest::newRow("outputs off to a box that vanished") << true << "K";
    }
    void aCommandThatCannotBeWrittenIsLoggedAsNotSent()
    {
        QFETCH(bool, boxVanished);
        QFETCH(QString, command);
        if (boxVanished) {
            openLink();
            mBox->vanish();
            // Waiting for the serial error ensures the window has noticed the loss before the
            // write is tried.
            QTRY_VERIFY(!loggedMessages(*mWindow, LogTag::Serial).isEmpty());
        }
        // "K" goes through the outputs-off path, any other command through sendRudiCommand; both
        // must log the same error.
        if (command == u"K")
            mWindow->sendOutputsOff();
        else
            mWindow->sendRudiCommand(command);
        // No SerialOut entry, because nothing reached the line.
        QCOMPARE(loggedMessages(*mWindow, LogTag::SerialOut), QStringList());
        QCOMPARE(loggedMessages(*mWindow, LogTag::Error), QStringList({"Unable to send to Korbo: " + command}));
    }

    void aLineInPiecesIsReadOnceWhenItsLineEndArrives()
    {
        openLink();
        mBox->send("500:100");
        // Bytes without a line end wait in vornikResults and are not parsed yet.
        QTRY_COMPARE(mWindow->vornikResults, QByteArray("500:100"));
        mBox->send(":60:0:0:0:0");
        QTRY_COMPARE(mWindow->vornikResults, QByteArray("500:100:60:0:0:0:0"));
        QVERIFY(serialIn().isEmpty());
        mBox->send(":0:2.107\r\n");
        QTRY_COMPARE(serialIn(), QStringList({ValidLine}));
        // The buffer is emptied once its line is read.
        QVERIFY(mWindow->vornikResults.isEmpty());
        // The line ended "\r\n", yet the version field carries no CR.
        QCOMPARE(mWindow->version()->text(), QStringLiteral("2.107")); // no CR on the last field
        QCOMPARE(mWindow->levelA, 50);
        QCOMPARE(mWindow->levelB, 30);
    }

    void ofTwoLinesOnlyTheOldestIsRead()
    {
        openLink();
        mBox->send("500:10:20:0:0:0:0:0:2.107\n500:30:40:0:0:0:0:0:2.107\n");
        QTRY_COMPARE(serialIn().size(), 1);
        // 10 / 2 = 5 from the first line; the second line (30) is discarded.
        QCOMPARE(mWindow->levelA, 5);

        // A read that ends inside a second line waits; then the first is read and the second dropped.
        mBox->send("500:50:60:0:0:0:0:0:2.107\n500:70");
        // 25 characters of the first line, plus "\n", plus "500:70" = 32: the whole read is kept
        // until it ends in a line end.
        QTRY_COMPARE(mWindow->vornikResults.size(), qsizetype(32));
        QCOMPARE(serialIn().size(), 1);
        mBox->send(":80:0:0:0:0:0:2.107\n");
        QTRY_COMPARE(serialIn().size(), 2);
        // 50 / 2 = 25 comes from the first of the pair; the 70 line is dropped.
        QCOMPARE(mWindow->levelA, 25);

        // The next line is read on its own, not joined to the previous one.
        mBox->send("742:2:4:0:0:0:0:0:3\n");
        QTRY_COMPARE(serialIn().size(), 3);
        QCOMPARE(serialIn().last(), QStringLiteral("742:2:4:0:0:0:0:0:3"));
        // 2 / 2 = 1, so the buffer started empty and nothing from the dropped line was prepended.
        QCOMPARE(mWindow->levelA, 1);
    }

    void aValidLineSetsLevelsFirmwareBatteryAndTime_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("levelA");
        QTest::addColumn<qint64>("levelB");
        QTest::addColumn<QString>("picture");
        // Only fields 1, 2, 3 and 9 matter: "x" in fields 4 to 8 still gives a valid line.
        QTest::newRow("full battery, even levels")
            << "742:100:2:x:x:x:x:x:2.107" << qint64(50) << qint64(1) << "batteryfull.png";
        // Halving truncates: 99 / 2 = 49 and 1 / 2 = 0.
        QTest::newRow("odd levels truncate")
            << "641:99:1:0:0:0:0:0:2.107" << qint64(49) << qint64(0) << "batteryfull.png";
        // 429 and 430 sit on either side of a picture boundary.
        QTest::newRow("quarter battery") << "429:0:0:0:0:0:0:0:1" << qint64(0) << qint64(0) << "battery25.png";
        QTest::newRow("three quarters") << "536:0:0:0:0:0:0:0:1" << qint64(0) << qint64(0) << "battery75.png";
        QTest::newRow("half") << "430:0:0:0:0:0:0:0:1" << qint64(0) << qint64(0) << "battery50.png";
        QTest::newRow("below empty") << "300:0:0:0:0:0:0:0:1" << qint64(0) << qint64(0) << "batterylow.png";
        // Non-numeric fields count as 0: levels 0 and the lowest battery picture.
        QTest::newRow("fields that are no numbers")
            << "abc:x:y:0:0:0:0:0:v2" << qint64(0) << qint64(0) << "batterylow.png";
    }

    void aValidLineSetsLevelsFirmwareBatteryAndTime()
    {
        QFETCH(QString, line);
        QFETCH(qint64, levelA);
        QFETCH(qint64, levelB);
        QFETCH(QString, picture);
        mWindow->parseRudiData(line);
        QCOMPARE(mWindow->levelA, levelA);
        QCOMPARE(mWindow->levelB, levelB);
        // section from index 8 to the end is the ninth field.
        QCOMPARE(mWindow->version()->text(), line.section(QLatin1Char(':'), 8));
        QCOMPARE(batteryShown(), assetImage(qPrintable(picture)));
        // Each valid line stamps lastRead with the clock's time.
        QCOMPARE(mWindow->lastRead, qint64(1'700'000'000));
    }

    void aLineWithoutNineFieldsChangesNothing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("eight fields") << "500:100:60:0:0:0:0:2.107";
        QTest::newRow("ten fields") << "500:100:60:0:0:0:0:0:0:2.107";
        QTest::newRow("empty") << "";
        QTest::newRow("binary") << QString::fromLatin1("\x01\xff\x80:\x7f");
    }

    void aLineWithoutNineFieldsChangesNothing()
    {
        QFETCH(QString, line);
        // A known state first: levels 10 and 20, version "2.107". The following lines then plant
        // markers in itsAlive and lastRead so that any change would show.
        mWindow->parseRudiData(QStringLiteral("500:20:40:0:0:0:0:0:2.107"));
        mWindow->itsAlive = false;
        mWindow->lastRead = 123;
        const QImage battery = batteryShown();

        mWindow->parseRudiData(line);
        QCOMPARE(loggedMessages(*mWindow, LogTag::Error), QStringList({"Invalid or corrupt data received from Korbo"}));
        // Still 20 / 2 and 40 / 2 from the line above.
        QCOMPARE(mWindow->levelA, 10);
        QCOMPARE(mWindow->levelB, 20);
        QCOMPARE(mWindow->version()->text(), QStringLiteral("2.107"));
        QCOMPARE(batteryShown(), battery);
        QCOMPARE(mWindow->lastRead, 123);
        QVERIFY(!mWindow->itsAlive);
    }

    void aLineWithoutNineFieldsIsStillLoggedAsReceived()
    {
        openLink();
        mBox->send("1:2:3\r\n");
        // Received lines are logged before their field count is checked.
        QTRY_COMPARE(serialIn(), QStringList({"1:2:3"}));
        QCOMPARE(loggedMessages(*mWindow, LogTag::Error), QStringList({"Invalid or corrupt data received from Korbo"}));
    }

    void theFirmwareIsCheckedOncePerLink_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("message");
        // 2.107 and later versions, including "3", support relative levels; 2.106 and text that is
        // no number do not.
        QTest::newRow("2.107") << "2.107"
                               << "Korbo firmware supports relative levels";
        QTest::newRow("3") << "3"
                           << "Korbo firmware supports relative levels";
        QTest::newRow("2.106") << "2.106"
                               << "Korbo firmware does not support relative levels";
        QTest::newRow("no number") << "beta"
                                   << "Korbo firmware does not support relative levels";
    }

    void theFirmwareIsCheckedOncePerLink()
    {
        QFETCH(QString, firmware);
        QFETCH(QString, message);
        mWindow->allowPrefs = false;
        mWindow->parseRudiData(QStringLiteral("500:0:0:0:0:0:0:0:") + firmware);
        // Prefs are allowed after the check whatever the firmware.
        QVERIFY(mWindow->allowPrefs);
        QVERIFY(mWindow->firmwareChecked);
        // A second line with older firmware would give the other message if checked again; exactly
        // one firmware message proves a single check, while the version label still follows each
        // line.
        mWindow->parseRudiData(QStringLiteral("500:0:0:0:0:0:0:0:1.000"));
        QCOMPARE(loggedMessages(*mWindow, LogTag::Status).filter(QStringLiteral("firmware")), QStringList({message}));
        QCOMPARE(mWindow->version()->text(), QStringLiteral("1.000"));
    }

    void theFirstValidLineOpensTheServiceConnectionOnce()
    {
        auto opened = [this] { return loggedMessages(*mWindow, LogTag::Status).filter("Opening connection to"); };
        // Three fields are not a valid line, so no connection is opened and itsAlive stays false.
        mWindow->parseRudiData(QStringLiteral("1:2:3"));
        QVERIFY(opened().isEmpty());
        QVERIFY(!mWindow->itsAlive);

        mWindow->parseRudiData(QString::fromLatin1(ValidLine));
        QVERIFY(mWindow->itsAlive);
        // Host and port come from the fixture's default service settings.
        QCOMPARE(opened(), QStringList({"Opening connection to localhost:0"}));
        QCOMPARE(mWindow->vornikconnect()->Address(), QStringLiteral("localhost"));
        mWindow->parseRudiData(QString::fromLatin1(ValidLine));
        QCOMPARE(opened().size(), 1);
    }

    void statusLinesGoToTheServiceOnlyWhileARemoteUserIsLinked()
    {
        FakeService service;
        QVERIFY(service.isListening());
        mFixture->test.platform.service = {FakeService::hostName(), service.port(), FakeService::clientConfiguration()};
        makeWindow();
        openLink();
        // Opening the connection sends a key request, which is cleared below so only forwarded
        // lines remain.
        mBox->send("500:10:20:0:0:0:0:0:2.107\n"); // the first line opens the connection
        QTRY_VERIFY(service.hasClient());
        QTRY_VERIFY(service.hasLines(1)); // the key request
        service.clearReceived();

        // The flags are set directly; with serverconnected alone the next line is read but not
        // forwarded.
        mWindow->serverconnected = true;
        mBox->send("500:11:20:0:0:0:0:0:2.107\n");
        QTRY_COMPARE(serialIn().size(), 2);
        mWindow->linked = true;
        mBox->send("500:12:20:0:0:0:0:0:2.107\r\n");
        QTRY_COMPARE(service.lines(), QList<QByteArray>({"500:12:20:0:0:0:0:0:2.107"}));
        // The box's "\r\n" is stripped and a single CR ends the forwarded line.
        QCOMPARE(service.received(), QByteArray("500:12:20:0:0:0:0:0:2.107\r"));

        // An invalid line is forwarded like a valid one.
        mBox->send("garbage\n");
        QTRY_COMPARE(service.lines().size(), 2);
        QCOMPARE(service.lines().last(), QByteArray("garbage"));
    }

    void withLoggingOffNothingIsWritten()
    {
        // A second toggle switches logging off again.
        mWindow->_showLog_Action(); // off
        openLink();
        mWindow->sendRudiCommand(QStringLiteral("S"));
        mBox->send(QByteArray(ValidLine) + "\n");
        QTRY_VERIFY(mWindow->itsAlive);
        // Only the start and stop entries exist; the write and the read in between left nothing.
        QCOMPARE(loggedMessages(*mWindow), QStringList({" STATUS|Logging started", " STATUS|Logging stopped"}));
    }

    void aLongRunWithoutLineEndIsDroppedAndTheNextLineReads()
    {
        openLink();
        // 5000 bytes with no line end are more than the buffer may hold.
        mBox->send(QByteArray(5000, 'x'));
        QTRY_COMPARE(loggedMessages(*mWindow, LogTag::Error),
                     QStringList({"Invalid or corrupt data received from Korbo"}));
        // At most 4096 bytes of the run stay buffered.
        QVERIFY(mWindow->vornikResults.size() <= 4096);
        // The end of the run arrives as a line of its own, which is no status line either.
        mBox->send("\n");
        // The "\n" closes the run's leftover as a line, which also fails to parse: a second error.
        QTRY_COMPARE(loggedMessages(*mWindow, LogTag::Error).size(), 2);
        mBox->send(QByteArray(ValidLine) + "\n");
        QTRY_VERIFY(serialIn().contains(QString::fromLatin1(ValidLine)));
        QVERIFY(mWindow->itsAlive);
    }

    void binaryBytesAreHandledWithoutHarm()
    {
        openLink();
        QByteArray noise;
        for (int byte = 0; byte < 256; ++byte)
            noise += char(byte);
        // Byte 10 is itself a line end, so this read holds two lines and only the first is read,
        // as in ofTwoLinesOnlyTheOldestIsRead.
        mBox->send(noise + "\n");
        QTRY_COMPARE(serialIn().size(), 1);
        mBox->send(QByteArray(ValidLine) + "\n");
        QTRY_COMPARE(serialIn().size(), 2);
        // 100 / 2 = 50, so the noise left nothing joined to the valid line.
        QCOMPARE(mWindow->levelA, 50);
    }

    void anUnpluggedBoxTakesTheErrorPath()
    {
        openLink();
        mWindow->parseRudiData(QString::fromLatin1(ValidLine));
        QVERIFY(mWindow->lastRead > 0);
        mBox->vanish();
        QTRY_VERIFY(!loggedMessages(*mWindow, LogTag::Serial).isEmpty());
        QVERIFY(loggedMessages(*mWindow, LogTag::Serial).first().startsWith(QStringLiteral("Serial port error ")));
        // The error path resets lastRead to 0, from the positive value set above.
        QCOMPARE(mWindow->lastRead, 0);
        // Writing to the vanished box is harmless.
        mWindow->sendRudiCommand(QStringLiteral("S"));
    }
};

// Builds a main that runs each private slot in turn, with init before it and cleanup after.
QTEST_MAIN(TestSerialLink)
#include "test_serial_link.moc"
