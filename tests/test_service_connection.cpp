/*
 * Drives the whole window through a ServiceRoad fixture, which pairs a fake box on a
 * pseudo-terminal with a fake service over TLS, then checks the widgets, the tagged log and what
 * each fake received. Qt Test calls init before every test function and every data row, and
 * cleanup after it, so each run starts from a fresh road and no state carries over. Tests reach a
 * state through the fixture steps bringUpService, showKey and linkRemoteUser, push status lines
 * with sendStatus or raw bytes with service.send, and then compare. Tests that need another
 * certificate or endpoint replace the road or rebuild its window and must take the window pointer
 * again.
 */
#include "app/LogTags.h"
#include "fixtures/LogReader.h"
#include "fixtures/ServiceRoad.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

// The service connection as the window drives it: a fake box on a pseudo-terminal, a fake service over TLS.
class TestServiceConnection : public QObject
{
    Q_OBJECT

private:
    // Owns the fixture; the two raw pointers below point into it and are only valid while it
    // lives.
    std::unique_ptr<ServiceRoad> mRoad;
    // Taken from the road in makeRoad and again after rebuild, which builds a new window.
    VornikBridge* mWindow = nullptr;
    ScriptedMessageBoxes* mBoxes = nullptr;

    // Assigning mRoad destroys the earlier road, so the window and message-box pointers are taken
    // again from the new one.
    void makeRoad(FakeService::Certificate certificate = FakeService::Certificate::Trusted)
    {
        mRoad = std::make_unique<ServiceRoad>(certificate);
        QVERIFY(mRoad->isValid());
        mWindow = &mRoad->window();
        mBoxes = mRoad->fixture.test.messageBoxes.get();
    }

private slots:
    // Runs before each test and each data row, giving the default trusted certificate unless a
    // test calls makeRoad itself.
    void init() { makeRoad(); }
    void cleanup() { mRoad.reset(); }

    // The first status line from the box opens the service connection; amber means connected with
    // nobody linked.
    void theFirstStatusLineOpensTheConnectionAndTheKeyIsRequested()
    {
        QVERIFY(mRoad->bringUpService());
        // The request goes out with its build suffix and a CR, while the ServerOut log at the end
        // keeps only ";getkey".
        QCOMPARE(mRoad->service.received(), QByteArray(";getkey:Vornik Connect build 38\r"));
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Connected to server"));
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Disconnect"));
        QCOMPARE(mRoad->dot(), QStringLiteral("amber"));
        QVERIFY(!mWindow->linked);
        // The Status log is checked in full, so its order is part of the contract: port, firmware
        // check, then connection.
        QCOMPARE(mRoad->logged(LogTag::Status),
                 QStringList({"Logging started", "Opened serial port " + mRoad->box.portName(),
                              "Korbo firmware supports relative levels",
                              QStringLiteral("Opening connection to localhost:%1").arg(mRoad->service.port()),
                              "Connected to server"}));
        QCOMPARE(mRoad->logged(LogTag::ServerOut), QStringList({";getkey"}));
    }

    // After the 203 the key fills its label, the info text asks to share it, and the wait message
    // echoes the key back.
    void theKeyIsShownAndTheWaitMessageSent()
    {
        QVERIFY(mRoad->showKey());
        QCOMPARE(mWindow->connectionKey()->text(), QString::fromLatin1(ServiceRoad::Key));
        QVERIFY(mWindow->infoLabel()->text().startsWith("Share the connection key below"));
        QCOMPARE(mRoad->service.lines().last(), QByteArray(";wait=ABCDEFGHIJKLMNOPQ"));
        QCOMPARE(mRoad->logged(LogTag::ServerOut), QStringList({";getkey", ";wait=ABCDEFGHIJKLMNOPQ"}));
        QCOMPARE(mRoad->logged(LogTag::ServerIn), QStringList({";203:ABCDEFGHIJKLMNOPQ"}));
        // The raw message stays in the status text; the dot does not change.
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral(";203:ABCDEFGHIJKLMNOPQ"));
        QCOMPARE(mRoad->dot(), QStringLiteral("amber"));
    }

    // Advancing the clock by 42 before the link shows that lastRead is stamped at link time, not
    // at start-up.
    void aRemoteUserJoinsAndLeaves()
    {
        QVERIFY(mRoad->showKey());
        mRoad->fixture.test.clock->advance(42);
        QVERIFY(mRoad->linkRemoteUser());
        // Linking asks the box for its status with "S".
        QCOMPARE(mRoad->box.commands().last(), QByteArray("S"));
        QCOMPARE(mWindow->lastRead, mRoad->fixture.test.clock->timeStamp());
        QVERIFY(!mWindow->stopButton()->isHidden() && mWindow->stopButton()->isEnabled());
        QCOMPARE(mRoad->dot(), QStringLiteral("green"));
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Remote control established"));

        // A new key while linked keeps the user linked.
        QVERIFY(mRoad->sendStatus(";402\r\n"));
        QVERIFY(mWindow->linked);
        QCOMPARE(mWindow->connectionKey()->text(), QString());
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Getting a new key"));
        // The new key request reaches the service only once the socket delivers it, so the check
        // polls.
        QTRY_COMPARE(mRoad->service.lines().last(), QByteArray(";getkey:Vornik Connect build 38"));

        // 202 while linked ends the link: the stop button is hidden and disabled again and the dot
        // returns to amber.
        QVERIFY(mRoad->sendStatus(";202\r\n"));
        QVERIFY(!mWindow->linked);
        QVERIFY(mWindow->stopButton()->isHidden() && !mWindow->stopButton()->isEnabled());
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Waiting for a new connection"));
        QCOMPARE(mRoad->dot(), QStringLiteral("amber"));
    }

    void statusTextsOfTheService()
    {
        QVERIFY(mRoad->bringUpService());
        const qsizetype logBefore = loggedMessages(*mWindow).size();
        QVERIFY(mRoad->sendStatus(";300\r\n"));
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Waiting for a connection"));
        QVERIFY(mRoad->sendStatus(";200\r\n"));
        // The expected text uses the fixture clock and the system locale's short format, so it
        // matches on any machine.
        const QString now =
            QLocale::system().toString(mRoad->fixture.test.clock->localDateTime(), QLocale::ShortFormat);
        QCOMPARE(mWindow->serverinfo()->text(), "Server connection ok at " + now);
        // 401 has no text of its own, so the raw code stays shown; it also sends a key request,
        // seen in the log below.
        QVERIFY(mRoad->sendStatus(";401\r\n"));
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral(";401"));
        // Leading blanks before the semicolon are dropped by framing, and an unknown code is shown
        // as received.
        QVERIFY(mRoad->sendStatus("  ;99\r\n"));
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral(";99"));
        // Each message is logged once, as received; 401's key request is all the rest.
        QCOMPARE(loggedMessages(*mWindow).mid(logBefore),
                 QStringList({"<SERVER|;300", "<SERVER|;200", "<SERVER|;401", ">SERVER|;getkey", "<SERVER|;99"}));
        // None of these codes opens a message box.
        QVERIFY(mBoxes->shown.isEmpty());
    }

    // The window shows the command as the service sent it, trimmed, whatever the relay made of it.
    void aRemoteCommandIsShownAndGoesToTheBox_data()
    {
        QTest::addColumn<QString>("maxA"); // empty: channel A not limited
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("toBox");
        QTest::addColumn<QString>("shown");
        QTest::newRow("passed on") << QString() << QByteArray(" A40 ") << QByteArray(" A40 ") << QStringLiteral("A40");
        // With a limit of 50, A70 reaches the box as A50 without its line end, but the window
        // still shows A70.
        QTest::newRow("rewritten to the maximum")
            << QStringLiteral("50") << QByteArray("A70\r\n") << QByteArray("A50") << QStringLiteral("A70");
        // blockPower is checked in every row, and under it L1 reaches the box as S.
        QTest::newRow("refused") << QString() << QByteArray("L1\n") << QByteArray("S") << QStringLiteral("L1");
    }

    void aRemoteCommandIsShownAndGoesToTheBox()
    {
        QFETCH(QString, maxA);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, toBox);
        QFETCH(QString, shown);
        // The limits are set before linking so they are in force when the command arrives.
        mWindow->limitA()->setChecked(!maxA.isEmpty());
        mWindow->maxA()->setText(maxA);
        mWindow->blockPower()->setChecked(true);
        QVERIFY(mRoad->linkRemoteUser());
        // Counted after the link, so the S sent on linking is not mistaken for the relayed
        // command.
        const int before = mRoad->box.commandCount();
        mRoad->service.send(command);
        QTRY_COMPARE(mRoad->box.commandCount(), before + 1);
        QCOMPARE(mRoad->box.commands().last(), toBox);
        QCOMPARE(mWindow->serverinfo()->text(), shown);
        QCOMPARE(mRoad->logged(LogTag::ServerIn).count(QStringLiteral(";201")), 1); // no more than the link
    }

    // A DataAvailable signal with no bytes waiting must not be treated as an empty message.
    void anEventWithNothingToReadIsNoMessage()
    {
        QVERIFY(mRoad->bringUpService());
        const QStringList logBefore = loggedMessages(*mWindow);
        emit mWindow->vornikconnect()->DataAvailable();
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Connected to server"));
        QCOMPARE(loggedMessages(*mWindow), logBefore); // nothing relayed to the box
    }

    // Markup from the service must reach the user as literal text, both in the box and in the
    // labels.
    void serviceTextIsShownAsPlainText()
    {
        QVERIFY(mRoad->bringUpService());
        QVERIFY(mRoad->sendStatus(";210 message : <b>closing</b> <img src=x>\r\n"));
        // ";210 message : " is 15 characters, so the box shows the rest; the trailing LF is the
        // framed CR LF.
        QTRY_COMPARE(mBoxes->texts(), QStringList({"Server message: <b>closing</b> <img src=x>\n"}));
        QCOMPARE(mBoxes->shown.last().style, MsgBoxStyle::Plain);
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral(";210 message : <b>closing</b> <img src=x>"));
        QCOMPARE(mWindow->serverinfo()->textFormat(), Qt::PlainText);
        QCOMPARE(mWindow->version()->textFormat(), Qt::PlainText);
        QCOMPARE(mWindow->connectionKey()->textFormat(), Qt::PlainText);
    }

    // 500 ends the connection before its warning shows: while the box is open the socket is already closed,
    // so nothing more can arrive and be relayed.
    void status500ClosesTheConnectionBeforeItsWarning()
    {
        QVERIFY(mRoad->linkRemoteUser());
        bool checkedWhileOpen = false;
        // The scripted box runs this while it is open; a failing check returns from the lambda
        // early, leaving checkedWhileOpen false so the wait below fails.
        mBoxes->whileOpen = [&](const ScriptedMessageBoxes::Shown&) {
            QVERIFY(!mWindow->serverconnected);
            QVERIFY(!mWindow->linked);
            QCOMPARE(mRoad->dot(), QStringLiteral("red"));
            // The service notices the disconnect asynchronously, hence the poll inside the lambda.
            QTRY_COMPARE(mRoad->service.disconnectionCount(), 1);
            QVERIFY(!mRoad->service.hasClient());
            checkedWhileOpen = true;
        };
        QVERIFY(mRoad->sendStatus(";500\r\n"));
        QTRY_VERIFY(checkedWhileOpen);
        QCOMPARE(mBoxes->texts(), QStringList({"Server reported a serious error"}));
        QCOMPARE(mBoxes->shown.last().style, MsgBoxStyle::Warning);
        // The stop button stays visible but disabled, the button still reads Disconnect, the key
        // and serial port are kept, and no ";quit" is sent.
        QVERIFY(!mWindow->stopButton()->isHidden());
        QVERIFY(!mWindow->stopButton()->isEnabled());
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Disconnect"));
        QCOMPARE(mWindow->connectionKey()->text(), QString::fromLatin1(ServiceRoad::Key));
        QVERIFY(mWindow->vornikserial()->isOpen());
        QCOMPARE(mRoad->logged(LogTag::Status).last(), QStringLiteral("Server connection closed"));
        QVERIFY(!mRoad->logged(LogTag::ServerOut).contains(";quit"));
        // The tick keeps guarding the box.
        QVERIFY(mWindow->ping()->running());
    }

    // A 500 that arrives while the 400's box is open is not undone when that box closes.
    void aStatusUnderAnOpenBoxIsNotUndone()
    {
        QVERIFY(mRoad->linkRemoteUser());
        bool first = true;
        mBoxes->whileOpen = [&](const ScriptedMessageBoxes::Shown& box) {
            // Only the 400's box runs the checks; the 500's box opens from inside this callback
            // and must not re-enter them.
            if (!first)
                return;
            first = false;
            QCOMPARE(box.text, QStringLiteral("Remote user has been disconnected"));
            // The 400 has done everything else already.
            QVERIFY(!mWindow->linked);
            QVERIFY(mWindow->stopButton()->isHidden());
            QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Waiting for a new connection"));
            QCOMPARE(mRoad->dot(), QStringLiteral("amber"));
            // The user is still reading the box when the service fails, and the platform delivers that read at
            // once, in the middle of the first one.
            mRoad->service.send(";500\r\n");
            // Emitting DataAvailable until the window drops the connection makes the 500 land
            // while the 400's box is still open.
            TlsSocket* socket = mWindow->vornikconnect();
            QTRY_VERIFY([&] {
                emit socket->DataAvailable();
                return !mWindow->serverconnected;
            }());
        };
        QVERIFY(mRoad->sendStatus(";400\r\n"));
        // Both boxes appear in order, and the state after the outer box closes is still the 500's:
        // red dot, raw ";500" text.
        QTRY_COMPARE(mBoxes->texts(),
                 QStringList({"Remote user has been disconnected", "Server reported a serious error"}));
        QCOMPARE(mRoad->dot(), QStringLiteral("red"));
        QVERIFY(!mWindow->serverconnected);
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral(";500"));
    }

    // A socket error ends the connection as 500 does, without the box. The button still reads "Disconnect", and a
    // click takes everything down without a word to the lost service; the next click connects again.
    void aLostConnectionIsShownAndDisconnectTakesItDown()
    {
        QVERIFY(mRoad->linkRemoteUser());
        // Dropping the client gives the window a socket error instead of a status line.
        mRoad->service.dropClient();
        QTRY_VERIFY(!mWindow->serverconnected);
        // Exactly one Error line, "Network error" plus the socket error number, and the status
        // label shows the same text.
        const QStringList errors = mRoad->logged(LogTag::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith("Network error "));
        QCOMPARE(mWindow->serverinfo()->text(), errors.first());
        QVERIFY(!mWindow->linked);
        QVERIFY(!mWindow->stopButton()->isEnabled());
        QCOMPARE(mRoad->dot(), QStringLiteral("red"));
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Disconnect"));
        QVERIFY(mWindow->ping()->running());
        QVERIFY(mBoxes->shown.isEmpty());

        // Recorded so the click can be shown to send nothing to the lost service.
        const QStringList sentBefore = mRoad->logged(LogTag::ServerOut);
        mWindow->connectButton()->click();
        QVERIFY(!mWindow->vornikserial()->isOpen());
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Connect"));
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Not connected"));
        QCOMPARE(mWindow->connectionKey()->text(), QString());
        QVERIFY(!mWindow->infoLabel()->text().startsWith("Share the connection key below"));
        QVERIFY(mWindow->portselector()->isEnabled());
        QVERIFY(mWindow->allowScan);
        QVERIFY(!mWindow->ping()->running());
        QCOMPARE(mRoad->logged(LogTag::ServerOut), sentBefore);
        // Still one connection: the click took everything down without connecting again.
        QCOMPARE(mRoad->service.connectionCount(), 1);

        // A second press connects anew and the service sees a second client.
        QVERIFY(mRoad->pressConnect());
        QTRY_COMPARE(mRoad->service.connectionCount(), 2);
        QTRY_VERIFY(mWindow->serverconnected);
        QCOMPARE(mRoad->dot(), QStringLiteral("amber"));
    }

    // Each row: the service certificate, an optional host override, whether the port is left
    // unused, and the socket error expected.
    void aConnectionThatCannotBeMadeIsANetworkError_data()
    {
        QTest::addColumn<FakeService::Certificate>("certificate");
        QTest::addColumn<QString>("host"); // empty: the service's own
        QTest::addColumn<bool>("nothingListens");
        QTest::addColumn<QAbstractSocket::SocketError>("error");
        QTest::newRow("not signed by a trusted authority")
            << FakeService::Certificate::Untrusted << QString() << false << QAbstractSocket::SslHandshakeFailedError;
        QTest::newRow("made out for another host")
            << FakeService::Certificate::WrongName << QString() << false << QAbstractSocket::SslHandshakeFailedError;
        QTest::newRow("nothing listens on the service's port")
            << FakeService::Certificate::Trusted << QString() << true << QAbstractSocket::ConnectionRefusedError;
        // The .invalid top-level name is reserved and never resolves, so the lookup fails with
        // HostNotFoundError.
        QTest::newRow("the service's host is not known")
            << FakeService::Certificate::Trusted << QStringLiteral("vornik-service.invalid") << false
            << QAbstractSocket::HostNotFoundError;
    }
    void aConnectionThatCannotBeMadeIsANetworkError()
    {
        QFETCH(FakeService::Certificate, certificate);
        QFETCH(QString, host);
        QFETCH(bool, nothingListens);
        QFETCH(QAbstractSocket::SocketError, error);
        // Replaces the road from init with one whose service uses the row's certificate.
        makeRoad(certificate);
        // Changing the endpoint only takes effect after rebuild below, which makes a new window
        // that reads it.
        ServiceEndpoint& endpoint = mRoad->fixture.test.platform.service;
        if (!host.isEmpty())
            endpoint.host = host;
        if (nothingListens) {
            // The server closes when the block ends, leaving the port with nothing listening.
            QTcpServer free; // a port that was free a moment ago
            QVERIFY(free.listen(QHostAddress::LocalHost, 0));
            endpoint.port = free.serverPort();
        }
        mWindow = &mRoad->rebuild();

        QVERIFY(mRoad->pressConnect());
        // The expected text formats the enum as its number; the 30-second timeout allows for slow
        // host lookups.
        QTRY_COMPARE_WITH_TIMEOUT(mRoad->logged(LogTag::Error),
                                  QStringList({QStringLiteral("Network error %1").arg(error)}), 30000);
        QVERIFY(!mWindow->serverconnected);
        // Zero connections: the failure happened before the service accepted anything.
        QCOMPARE(mRoad->service.connectionCount(), 0);
        QCOMPARE(mWindow->serverinfo()->text(), mRoad->logged(LogTag::Error).first());
        // Unlike a lost connection, the button reads Connect, because no connection was ever made.
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Connect"));
        QCOMPARE(mRoad->dot(), QStringLiteral("red"));
        QVERIFY(mWindow->ping()->running());
        QVERIFY(mBoxes->shown.isEmpty());

        // The button still reads "Connect", and a click tries again at once: the box is asked anew.
        QVERIFY(mRoad->pressConnect());
        QVERIFY(mWindow->vornikserial()->isOpen());
        QVERIFY(!mWindow->portselector()->isEnabled());
        // The port is opened once per press, so two presses give two "Opened serial port" lines.
        QCOMPARE(mRoad->logged(LogTag::Status).count("Opened serial port " + mRoad->box.portName()), 2);
    }
};

QTEST_MAIN(TestServiceConnection)
#include "test_service_connection.moc"
