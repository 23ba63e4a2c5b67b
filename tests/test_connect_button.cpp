/*
 * Tests the main window's Connect button against a ServiceRoad, which joins a fake box on a serial
 * line and a fake TLS service. The first press opens the port, asks the box for status with "S"
 * and starts the service connection. Later presses send ";end" with "K" to the box while a remote
 * user is linked, or ";quit" and a full reset when nobody is. Failed ports warn, a reset during
 * the connection gives it up, and a port whose box went away is opened again. CountingSerialPort
 * and Watched wrap the platform's real port and socket through the Platform factory hooks; a
 * rebuild is needed after changing a hook.
 */
#include "app/LogTags.h"
#include "fixtures/PortLink.h"
#include "fixtures/ServiceRoad.h"
#include "platform/QtSerialPort.h"
#include "platform/QtTlsSocket.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// A real serial port that counts how often it is opened.
class CountingSerialPort : public QtSerialPort
{
public:
    // The count lives in a shared_ptr held by both the factory lambda and each port, so the test
    // can read it whichever port made it.
    explicit CountingSerialPort(std::shared_ptr<int> opens) : mOpens(std::move(opens)) {}
    // Counts every attempt, including a failed one, before handing over to the real open.
    bool Open() override
    {
        ++*mOpens;
        return QtSerialPort::Open();
    }

private:
    std::shared_ptr<int> mOpens;
};

// What a port or socket of the window found when it was destroyed.
struct Farewell
{
    // Set if any signal declared by the port or socket interface still had a receiver when the
    // object was destroyed.
    bool heard = false; // some handler still listened to its events
    // Only ports record this; sockets leave it false, so a socket's check rests on its receivers
    // alone.
    bool open = false;
};

// A real port or socket that notes, as it is destroyed, whether it is still open and whether anyone still listens.
template <class Member> class Watched : public Member
{
public:
    // The shared Farewell is taken first and the rest is forwarded unchanged to the real member's
    // constructor.
    template <class... Args>
    explicit Watched(std::shared_ptr<Farewell> farewell, Args&&... args)
        : Member(std::forward<Args>(args)...), mFarewell(std::move(farewell))
    {
    }
    // Runs before the member's own destructor, so its connections and open state are still intact
    // when read.
    ~Watched() override
    {
        // The events are the signals of the interface that the member implements.
        const QMetaObject& events = *Member::staticMetaObject.superClass();
        // methodOffset starts past the interface's base classes, so QObject's own signals, such as
        // destroyed, are not counted.
        for (int i = events.methodOffset(); i < events.methodCount(); ++i) {
            if (events.method(i).methodType() == QMetaMethod::Signal && this->isSignalConnected(events.method(i)))
                mFarewell->heard = true;
        }
        // Only ports have an open state to read; for sockets this branch drops out at compile
        // time.
        if constexpr (std::is_base_of_v<SerialPort, Member>)
            mFarewell->open = this->isOpen();
    }

private:
    std::shared_ptr<Farewell> mFarewell;
};

// The instruction text the window shows once it has been reset; it ends with a space, which the
// comparison keeps.
const QString WelcomeText = QStringLiteral(
    "Welcome to Vornik Connect. Select the serial port your Korbo is connected to, or press Ctrl + F to find it, "
    "then click Connect to link your Korbo to the server. ");

} // namespace

// The Connect button's three branches and the reset, against a fake box and a fake service.
class TestConnectButton : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServiceRoad> mRoad;
    VornikBridge* mWindow = nullptr;
    ScriptedMessageBoxes* mBoxes = nullptr;

    // Both sides are brought to one pixel format so the comparison checks the pixels rather than
    // how each image is stored.
    QImage picture(const QPixmap& pixmap) const
    {
        return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // The fake service's received lines are Latin-1 bytes; turning them into strings lets them be
    // compared with QStringList literals.
    QStringList serviceLines() const
    {
        QStringList lines;
        for (const QByteArray& line : mRoad->service.lines())
            lines << QString::fromLatin1(line);
        return lines;
    }

private slots:
    void init()
    {
        mRoad = std::make_unique<ServiceRoad>();
        QVERIFY(mRoad->isValid());
        mWindow = &mRoad->window();
        mBoxes = mRoad->fixture.test.messageBoxes.get();
    }
    void cleanup() { mRoad.reset(); }

    void connectOpensTheLinkAndAsksForStatus()
    {
        mRoad->box.setStatusLine({}); // the box stays silent
        // Preset to true so the check below can show that Connect clears it.
        mWindow->itsAlive = true;
        const QString dotBefore = mRoad->dot();
        QVERIFY(mRoad->pressConnect());
        QCOMPARE(mRoad->box.received(), QByteArray("S\r"));
        QVERIFY(mWindow->vornikserial()->isOpen());
        QCOMPARE(mWindow->vornikserial()->portName(), mRoad->box.portName());
        QCOMPARE(mRoad->fixture.prefs.Get(QStringLiteral("serial")).toString(), mRoad->box.portName());
        QVERIFY(!mWindow->itsAlive);
        QVERIFY(!mWindow->allowScan);
        // The ping timer repeats; a single shot would leave the box unpolled after the first tick.
        QCOMPARE(mWindow->ping()->mode(), TimerMode::Multiple);
        QVERIFY(mWindow->ping()->running());
        QVERIFY(!mWindow->portselector()->isEnabled());
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Connect"));
        QCOMPARE(mRoad->dot(), dotBefore);
        QCOMPARE(mRoad->logged(LogTag::Status).last(), "Opened serial port " + mRoad->box.portName());
        QCOMPARE(mRoad->logged(LogTag::SerialOut), QStringList({"S"}));
        QVERIFY(mBoxes->shown.isEmpty());
    }

    void aPortThatDoesNotOpenIsReported()
    {
        const QString missing = QStringLiteral("/dev/vornik-no-such-port");
        mRoad->fixture.test.ports->names = {missing};
        mWindow = &mRoad->rebuild();
        // Preset to false so the check below can show that the failure turns scanning back on.
        mWindow->allowScan = false;
        mWindow->connectButton()->click();
        QCOMPARE(mBoxes->texts(), QStringList({"Error opening serial port. Please check the cable is connected"}));
        QCOMPARE(mBoxes->shown.last().style, MsgBoxStyle::Warning);
        QCOMPARE(mRoad->logged(LogTag::Error), QStringList({"Unable to open serial port " + missing}));
        QVERIFY(mWindow->allowScan);
        QVERIFY(!mWindow->ping()->running());
        QVERIFY(mWindow->portselector()->isEnabled());
        QVERIFY(mRoad->logged(LogTag::SerialOut).isEmpty());
        // A port that failed to open is not stored as the chosen one.
        QVERIFY(!mRoad->fixture.prefs.Get(QStringLiteral("serial")).toString().contains(missing));
    }

    void withLoggingOffConnectWritesNothingButStillWarns()
    {
        mRoad->fixture.test.ports->names = {QStringLiteral("/dev/vornik-no-such-port")};
        mWindow = &mRoad->rebuild();
        // This call turns logging off; the only status lines are the switch on and off, and the
        // port error goes unlogged while the warning box still shows.
        mWindow->_showLog_Action(); // off
        mWindow->connectButton()->click();
        QCOMPARE(mBoxes->shown.size(), 1);
        QCOMPARE(mRoad->logged(LogTag::Error), QStringList());
        QCOMPARE(mRoad->logged(LogTag::Status), QStringList({"Logging started", "Logging stopped"}));
    }

    void disconnectWhileLinkedEndsRemoteControlOnly()
    {
        QVERIFY(mRoad->linkRemoteUser());
        const int before = mRoad->box.commandCount();
        // The line has carried what was written: "K" goes on its own, with no CR in front for a command cut short.
        mRoad->fixture.test.clock->advance(1);
        mWindow->connectButton()->click();
        // QTRY waits because ";end" reaches the fake service only through the event loop.
        QTRY_COMPARE(serviceLines().last(), QStringLiteral(";end"));
        QTRY_COMPARE(mRoad->box.commandCount(), before + 1);
        // The last command is "K" alone, which shows no CR was sent ahead of it.
        QCOMPARE(mRoad->box.commands().last(), QByteArray("K"));
        QVERIFY(!mWindow->linked);
        // Only the remote user is dropped; the service link and the ping stay up, and the dot and
        // text show the waiting state.
        QVERIFY(mWindow->serverconnected);
        QCOMPARE(mRoad->dot(), QStringLiteral("amber"));
        QVERIFY(!mWindow->stopButton()->isHidden() && mWindow->stopButton()->isEnabled());
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Disconnect"));
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Remote control established"));
        QVERIFY(mWindow->ping()->running());
        QCOMPARE(mRoad->logged(LogTag::ServerOut).last(), QStringLiteral(";end"));

        // With nobody linked, the next click takes everything down.
        mWindow->connectButton()->click();
        QTRY_COMPARE(serviceLines().last(), QStringLiteral(";quit"));
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Connect"));
    }

    void disconnectTakesEverythingDown()
    {
        QVERIFY(mRoad->showKey());
        // A cache key of 0 would mean an empty pixmap, so a non-zero key shows the battery picture
        // is set before the reset.
        QVERIFY(mWindow->batteryIcon()->pixmap().cacheKey() != 0);
        // Preset so the checks below can tell which counters the reset clears (lastRemote) and
        // which it keeps (pcount).
        mWindow->pcount = 4;
        mWindow->lastRemote = 77;
        const qint64 lastWrite = mWindow->lastWrite;
        mWindow->connectButton()->click();

        // One disconnection proves the socket closed after ";quit" was sent, which the next line
        // checks in the raw received bytes.
        QTRY_COMPARE(mRoad->service.disconnectionCount(), 1);
        QVERIFY(mRoad->service.received().endsWith(";quit\r"));
        QCOMPARE(mRoad->logged(LogTag::ServerOut).last(), QStringLiteral(";quit"));
        QCOMPARE(mRoad->logged(LogTag::Status).last(), QStringLiteral("Server connection closed"));
        QVERIFY(!mWindow->serverconnected);
        QVERIFY(!mWindow->linked);
        QVERIFY(!mWindow->vornikserial()->isOpen());
        QVERIFY(mWindow->vornikResults.isEmpty());
        QVERIFY(mWindow->allowScan);
        QCOMPARE(picture(mWindow->batteryIcon()->pixmap()),
                 picture(QPixmap(QStringLiteral(VORNIK_ASSETS_DIR "/onepixel.png"))));
        QCOMPARE(mWindow->version()->text(), QString());
        QCOMPARE(mWindow->connectionKey()->text(), QString());
        QCOMPARE(mWindow->infoLabel()->text(), WelcomeText);
        QVERIFY(!mWindow->allowPrefs);
        QVERIFY(!mWindow->firmwareChecked);
        QVERIFY(!mWindow->ping()->running());
        QCOMPARE(mWindow->lastRead, 0);
        QCOMPARE(mWindow->lastRemote, 0);
        QVERIFY(mWindow->portselector()->isEnabled());
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Connect"));
        QCOMPARE(mRoad->dot(), QStringLiteral("red"));
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Not connected"));
        QVERIFY(mWindow->stopButton()->isHidden() && !mWindow->stopButton()->isEnabled());
        // Kept for the next connection.
        QVERIFY(mWindow->itsAlive);
        QCOMPARE(mWindow->pcount, 4);
        QCOMPARE(mWindow->lastWrite, lastWrite);
    }

    void aResetBeforeTheConnectionIsUpSendsNoQuit()
    {
        mRoad->box.setStatusLine({});
        QVERIFY(mRoad->pressConnect());
        // Called directly while the service connection is still unconfirmed; no ";quit" goes out
        // and no closing is logged.
        mWindow->resetState();
        QVERIFY(!mWindow->vornikserial()->isOpen());
        QVERIFY(!mRoad->logged(LogTag::ServerOut).contains(";quit"));
        QVERIFY(!mRoad->logged(LogTag::Status).contains("Server connection closed"));
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Not connected"));
        QVERIFY(!mWindow->ping()->running());
    }

    // The watchdog's Cancel comes just after the box's first answer has started the service connection.
    void aResetWhileTheConnectionIsBeingMadeGivesItUp()
    {
        bool reset = false;
        bool attemptStarted = false;
        // Connected to the window's port, so it runs on the box's first answer; that answer turns
        // itsAlive on, and "reset" lets the cancel happen once only.
        connect(mWindow->vornikserial(), &SerialPort::DataAvailable, this, [&] {
            if (mWindow->itsAlive && !reset) {
                // The last status line shows whether the service connection was already being
                // opened when the reset came.
                attemptStarted = mRoad->logged(LogTag::Status).last().startsWith("Opening connection to ");
                reset = true;
                mWindow->resetState();
            }
        });
        mWindow->connectButton()->click();
        QTRY_VERIFY(reset);
        QVERIFY(attemptStarted);

        // A second client, started later, comes up and is heard: the window's attempt would have been by then.
        QtTlsSocket later(FakeService::clientConfiguration());
        later.setAddress(FakeService::hostName());
        later.setPort(mRoad->service.port());
        QSignalSpy laterConnected(&later, &TlsSocket::Connected);
        later.Connect();
        QTRY_COMPARE(laterConnected.count(), 1);
        later.Write(";later\r");
        later.Flush();
        QTRY_COMPARE(serviceLines(), QStringList({";later"}));

        // A single connection, the later client's own, means the window's given-up attempt never
        // reached the service.
        QCOMPARE(mRoad->service.connectionCount(), 1);
        QVERIFY(!mWindow->serverconnected);
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Connect"));
        QCOMPARE(mRoad->dot(), QStringLiteral("red"));
        QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Not connected"));
        // Nothing was sent to the service and no error was logged, so giving up the attempt was
        // quiet.
        QVERIFY(mRoad->logged(LogTag::ServerOut).isEmpty());
        QVERIFY(mRoad->logged(LogTag::Error).isEmpty());
    }

    // The service is down at the first attempt and back by the next click: that click, on "Connect", closes
    // what the failed attempt left open and connects.
    void connectAfterAFailedFirstAttemptConnects()
    {
        // With nobody listening the first attempt is refused; the error is logged with Qt's
        // ConnectionRefusedError number.
        mRoad->service.stopListening();
        QVERIFY(mRoad->pressConnect());
        QTRY_COMPARE(mRoad->logged(LogTag::Error),
                     QStringList({QStringLiteral("Network error %1").arg(QAbstractSocket::ConnectionRefusedError)}));
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Connect"));
        QCOMPARE(mRoad->dot(), QStringLiteral("red"));
        // The port stays open after the failed attempt, so the selector stays disabled.
        QVERIFY(!mWindow->portselector()->isEnabled());

        QVERIFY(mRoad->service.listenAgain());
        QVERIFY(mRoad->pressConnect());
        QTRY_VERIFY(mWindow->serverconnected);
        QCOMPARE(mRoad->service.connectionCount(), 1);
        // Only the second attempt reached the service, and its one line is the key request.
        QCOMPARE(mRoad->service.lines(), QList<QByteArray>({";getkey:Vornik Connect build 38"}));
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Disconnect"));
        QCOMPARE(mRoad->dot(), QStringLiteral("amber"));
        QVERIFY(!mWindow->portselector()->isEnabled());
        QVERIFY(mWindow->ping()->running());
        // One "S" per press: each press asks the box for status again on the port that is already
        // open.
        QCOMPARE(mRoad->box.commands(), QList<QByteArray>({"S", "S"}));
        QCOMPARE(mRoad->logged(LogTag::Error).size(), 1);
    }

    // After the service is lost the link stays open; Connect keeps it open and goes on from there.
    void connectOnAnOpenLinkKeepsItOpen()
    {
        auto opens = std::make_shared<int>(0);
        // The hook makes every new port a CountingSerialPort; the rebuild below is what makes the
        // window use it.
        mRoad->fixture.test.platform.newSerialPort = [opens] { return std::make_unique<CountingSerialPort>(opens); };
        mWindow = &mRoad->rebuild();
        QVERIFY(mRoad->showKey());
        QCOMPARE(*opens, 1);
        // A 500 status ends the service side but leaves the port open, so the button still says
        // Disconnect.
        QVERIFY(mRoad->sendStatus(";500\r\n"));
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Disconnect"));

        QVERIFY(mRoad->pressConnect());
        // Still one open: Connect reused the open port, yet its opening line is logged a second
        // time.
        QCOMPARE(*opens, 1);
        QVERIFY(mWindow->vornikserial()->isOpen());
        QTRY_COMPARE(mRoad->service.connectionCount(), 2);
        QTRY_VERIFY(mWindow->serverconnected);
        QCOMPARE(mRoad->logged(LogTag::Status).count("Opened serial port " + mRoad->box.portName()), 2);
    }

    void connectReopensALinkWhoseBoxWentAway_data()
    {
        // True runs the path where the service reports 500 after the box goes; false runs the path
        // where the connection simply drops.
        QTest::addColumn<bool>("serviceReportsError");
        QTest::newRow("the service then reports 500") << true;
        QTest::newRow("the service connection is then lost") << false;
    }
    // The adapter is pulled while connected and plugged back in under the same name: Connect opens it again.
    void connectReopensALinkWhoseBoxWentAway()
    {
        QFETCH(bool, serviceReportsError);
        // The window is pointed at the link's name instead of the box itself, so the box behind it
        // can later be swapped without a rename.
        PortLink link;
        QVERIFY(link.pointTo(mRoad->box));
        const QString name = link.name();
        mRoad->fixture.test.ports->names = {name};
        mWindow = &mRoad->rebuild();
        QVERIFY(mRoad->showKey());

        // The box goes in the middle of a line.
        mRoad->box.send("500:20");
        // The box's half line stays buffered with no line end, and only then does the box go.
        QTRY_COMPARE(mWindow->vornikResults, QByteArray("500:20"));
        mRoad->box.vanish();
        // The loss of the box shows up as one serial log line.
        QTRY_COMPARE(mRoad->logged(LogTag::Serial).size(), 1);
        if (serviceReportsError) {
            QVERIFY(mRoad->sendStatus(";500\r\n"));
        } else {
            mRoad->service.dropClient();
            QTRY_VERIFY(!mWindow->serverconnected);
        }
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Disconnect"));

        FakeBox pluggedBack;
        pluggedBack.setStatusLine(ServiceRoad::StatusLine);
        QVERIFY(link.pointTo(pluggedBack));
        if (!serviceReportsError) {
            mWindow->connectButton()->click(); // a lost connection's Disconnect comes first
            QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Connect"));
        }
        mWindow->connectButton()->click();

        // The box plugged back in gets the status request, so the port was opened again rather
        // than reused.
        QTRY_COMPARE(pluggedBack.commands(), QList<QByteArray>({"S"}));
        QVERIFY(mWindow->vornikserial()->isWorking());
        QTRY_COMPARE(mRoad->service.connectionCount(), 2);
        QTRY_VERIFY(mWindow->serverconnected);
        QCOMPARE(mRoad->logged(LogTag::Status).count("Opened serial port " + name), 2);
    }

    // The ports and the socket outlive the window's own members; by then they are closed and heard by no one.
    void aWindowTakenDownWhileConnectedLeavesNothingListening()
    {
        // One shared list records a Farewell for every port and socket the window makes, in the
        // order they are made.
        auto farewells = std::make_shared<QList<std::shared_ptr<Farewell>>>();
        Platform& platform = mRoad->fixture.test.platform;
        platform.newSerialPort = [farewells] {
            farewells->append(std::make_shared<Farewell>());
            return std::make_unique<Watched<QtSerialPort>>(farewells->last());
        };
        platform.newTlsSocket = [farewells](const std::optional<QSslConfiguration>& configuration) {
            farewells->append(std::make_shared<Farewell>());
            return std::make_unique<Watched<QtTlsSocket>>(farewells->last(), configuration);
        };
        mWindow = &mRoad->rebuild();
        QVERIFY(mRoad->showKey());
        // Three objects came from the two hooks by the time the key is shown.
        QCOMPARE(farewells->size(), 3);

        // Destroying the window must close and disconnect everything it made; the checks read each
        // Farewell afterwards.
        mRoad->fixture.window.reset();
        for (const std::shared_ptr<Farewell>& farewell : *farewells) {
            QVERIFY(!farewell->heard);
            QVERIFY(!farewell->open);
        }
    }

    // Connect, the box, the service, a remote user, a remote command, forwarded status lines, and back.
    void theWholeRoad()
    {
        mWindow->connectButton()->click();
        QTRY_COMPARE(serviceLines(), QStringList({";getkey:Vornik Connect build 38"}));
        QCOMPARE(mRoad->box.commands(), QList<QByteArray>({"S"}));

        // A 203 status carries the 17-character key; the window shows it and answers ";wait=" with
        // the same key.
        mRoad->service.send(";203:ABCDEFGHIJKLMNOPQ\r\n");
        QTRY_COMPARE(serviceLines().last(), QStringLiteral(";wait=ABCDEFGHIJKLMNOPQ"));
        QCOMPARE(mWindow->connectionKey()->text(), QStringLiteral("ABCDEFGHIJKLMNOPQ"));

        mRoad->service.send(";201\r\n");
        // The status request of 201 is answered, and the answer is forwarded.
        QTRY_COMPARE(serviceLines().last(), QString::fromLatin1(ServiceRoad::StatusLine).trimmed());
        QCOMPARE(mRoad->dot(), QStringLiteral("green"));

        // A remote command is passed on to the box as sent; the box's answer line then goes back
        // to the service with its CR LF stripped.
        mRoad->service.send("A40");
        QTRY_COMPARE(mRoad->box.commands().last(), QByteArray("A40"));
        mRoad->box.send("500:80:30:0:0:0:0:0:2.107\r\n");
        QTRY_COMPARE(serviceLines().last(), QStringLiteral("500:80:30:0:0:0:0:0:2.107"));
        // After "A40" the window records level A as 40.
        QCOMPARE(mWindow->levelA, 40);

        mRoad->fixture.test.clock->advance(1); // the line has carried "A40"
        mWindow->connectButton()->click();
        QTRY_COMPARE(mRoad->box.commands().last(), QByteArray("K"));
        QTRY_COMPARE(serviceLines().last(), QStringLiteral(";end"));

        mWindow->connectButton()->click();
        QTRY_COMPARE(serviceLines().last(), QStringLiteral(";quit"));
        QTRY_COMPARE(mRoad->service.disconnectionCount(), 1);
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Connect"));
        // The full line order the service received over the whole run, from the key request to
        // ";quit".
        QCOMPARE(serviceLines(), QStringList({";getkey:Vornik Connect build 38", ";wait=ABCDEFGHIJKLMNOPQ",
                                              QString::fromLatin1(ServiceRoad::StatusLine).trimmed(),
                                              "500:80:30:0:0:0:0:0:2.107", ";end", ";quit"}));
        // "S" twice: once when Connect is pressed, once for the status request that 201 brings.
        QCOMPARE(mRoad->box.commands(), QList<QByteArray>({"S", "S", "A40", "K"}));
    }
};

QTEST_MAIN(TestConnectButton)
#include "test_connect_button.moc"
