/*
 * Checks the main window's table of event bindings in three ways. The bound rows must equal
 * ExpectedWiring in order. Every signal of every named member must carry exactly the extra
 * connections the rows imply, measured against the same members built on a bare QMainWindow. Each
 * handler must also have a behaviour check that drives an input, through a FakeBox serial port, a
 * FakeService socket or a direct emit, and then sees the handler's effect. init turns logging on
 * because several checks read the log.
 */
#include "app/LogTags.h"
#include "fixtures/FakeBox.h"
#include "fixtures/FakeService.h"
#include "fixtures/LogReader.h"
#include "fixtures/WindowFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QtTest>

#include <functional>
#include <map>

namespace {

// The number of connections to one signal of any object.
struct SignalPeek : QObject
{
    // QObject::receivers is protected, so naming it through this subclass gives a member pointer
    // that can be called on any object.
    static int receiversOf(const QObject* object, const QMetaMethod& signal)
    {
        // "2" is the prefix Qt's SIGNAL() macro puts before a signature; for example,
        // clicked(bool) becomes "2clicked(bool)".
        const QByteArray code = "2" + signal.methodSignature();
        return (object->*(&SignalPeek::receivers))(code.constData());
    }
};

// One binding: the member's object name, the event and the handler's name. The defaulted ==
// compares all three.
struct Row
{
    QString member;
    QString event;
    QString handler;
    bool operator==(const Row&) const = default;
};

// Every handled control event of the main window, in order. Nothing else of any member is handled.
const QList<Row> ExpectedWiring = {
    {"vornikserial", "DataAvailable", "vornikserial_DataAvailable"},
    {"vornikserial", "Error", "vornikserial_Error"},
    {"vornikconnect", "Connected", "vornikconnect_Connected"},
    {"vornikconnect", "DataAvailable", "vornikconnect_DataAvailable"},
    {"vornikconnect", "Error", "vornikconnect_Error"},
    {"ping", "Action", "ping_Action"},
    {"connectButton", "Action", "connectButton_Action"},
    {"savePrefs", "Action", "savePrefs_Action"},
    {"monitor10", "Action", "monitor10_Action"},
    {"exitPrefs", "Action", "exitPrefs_Action"},
    {"stopButton", "Action", "stopButton_Action"},
    {"connectionKey", "MouseDown", "connectionKey_MouseDown"},
    {"fadetimer", "Action", "fadetimer_Action"},
    {"probe", "DataAvailable", "probe_DataAvailable"},
    {"probe", "Error", "probe_Error"},
    {"probeTimer", "Action", "probeTimer_Action"},
    {"blockPower", "ValueChanged", "limitsTightened"},
    {"blockProgram", "ValueChanged", "limitsTightened"},
    {"limitA", "ValueChanged", "limitsTightened"},
    {"maxA", "TextChange", "limitsTightened"},
    {"limitB", "ValueChanged", "limitsTightened"},
    {"maxB", "TextChange", "limitsTightened"},
};

// Object names whose signals nothingElseIsHandled inspects. Each must be found on both the wired
// window and the bare reference.
const QStringList MemberNames = {"vornikserial", "vornikconnect",  "ping",       "bridgeUI",      "connectButton",
                                 "portselector", "serverinfo",     "infoLabel",  "savePrefs",     "prefsIntro",
                                 "blockPower",   "blockProgram",   "limitA",     "maxA",          "limitB",
                                 "maxB",         "prefsNotes",     "GroupBox1",  "monitor10",     "batteryIcon",
                                 "version",      "exitPrefs",      "stopButton", "connectionKey", "Line1",
                                 "slaveTimeout", "timeoutMinutes", "fadetimer",  "probe",         "probeTimer"};

// The signal that carries an event of a member.
QByteArray signalOf(const QObject* member, const QString& event)
{
    // Action on a non-button member, such as a timer, falls through to the last line and becomes
    // "Action()".
    if (event == QLatin1String("Action") && qobject_cast<const QAbstractButton*>(member))
        return "clicked(bool)";
    // Both the check boxes and the radio buttons bound with ValueChanged report it through
    // toggled(bool).
    if (event == QLatin1String("ValueChanged"))
        return "toggled(bool)";
    if (event == QLatin1String("TextChange"))
        return "textChanged(QString)";
    if (event == QLatin1String("MouseDown"))
        return {}; // a mouse press reaches its handler through an event filter, not a signal
    // For example, "DataAvailable" gives "DataAvailable()" and "Error" gives "Error()".
    return event.toLatin1() + "()";
}

} // namespace

class TestWiring : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowFixture> mFixture;
    VornikBridge* mWindow = nullptr;
    std::unique_ptr<FakeBox> mBox;
    std::unique_ptr<FakeService> mService;

    // Keeps the order of eventBindings, so the comparisons against the table depend on order.
    static QList<Row> boundRows()
    {
        QList<Row> rows;
        for (const VornikBridge::EventBinding& binding : VornikBridge::eventBindings())
            rows.append({binding.member, binding.event, binding.handler});
        return rows;
    }
    // A window whose socket is connected to a fake service.
    void connectToService()
    {
        mService = std::make_unique<FakeService>();
        QVERIFY(mService->isListening());
        // This is set before rebuild so that the rebuilt window takes the fake service's host,
        // port and client configuration.
        mFixture->test.platform.service = {FakeService::hostName(), mService->port(),
                                           FakeService::clientConfiguration()};
        mWindow = &mFixture->rebuild();
        mWindow->createServerConnection();
        // Waits until the service has accepted the socket.
        QTRY_VERIFY(mService->hasClient());
    }
    void openOnBox(SerialPort* port)
    {
        // Replaces any earlier box, and the port is pointed at the new box's name before it is
        // opened.
        mBox = std::make_unique<FakeBox>();
        QVERIFY(mBox->isValid());
        port->setPortName(mBox->portName());
        QVERIFY(port->Open());
    }

    // How each bound event is seen to reach its handler.
    std::map<QString, std::function<void()>> behaviourChecks()
    {
        return {
            {"vornikserial_DataAvailable",
             [this] {
                 mWindow->itsAlive = true; // no service connection is wanted here
                 openOnBox(mWindow->vornikserial());
                 // A colon-separated status line whose last field, 2.107, should end up as the
                 // version label's text.
                 mBox->send("500:0:0:0:0:0:0:0:2.107\n");
                 QTRY_COMPARE(mWindow->version()->text(), QStringLiteral("2.107"));
             }},
            {"vornikserial_Error",
             [this] {
                 // The handler puts lastRead back to 0, so starting from 5 shows that it ran.
                 mWindow->lastRead = 5;
                 emit mWindow->vornikserial()->Error();
                 QCOMPARE(mWindow->lastRead, 0);
             }},
            {"vornikconnect_Connected",
             [this] {
                 connectToService();
                 QTRY_VERIFY(mWindow->serverconnected);
                 QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Disconnect"));
             }},
            {"vornikconnect_DataAvailable",
             [this] {
                 connectToService();
                 QTRY_VERIFY(mWindow->serverconnected);
                 // A ";300" line from the service should set the status text to "Waiting for a
                 // connection".
                 mService->send(";300\r\n");
                 QTRY_COMPARE(mWindow->serverinfo()->text(), QStringLiteral("Waiting for a connection"));
             }},
            {"vornikconnect_Error",
             [this] {
                 emit mWindow->vornikconnect()->Error();
                 QVERIFY(mWindow->serverinfo()->text().startsWith(QStringLiteral("Network error ")));
             }},
            {"ping_Action",
             [this] {
                 // The cast assumes ping is a ManualTimer. Firing it runs the handler at once, and
                 // with nothing heard from the box the handler shows a "No response" message.
                 mWindow->ping()->setMode(TimerMode::Multiple);
                 QVERIFY(static_cast<ManualTimer*>(mWindow->ping())->fire());
                 QVERIFY(mFixture->test.messageBoxes->texts().value(0).startsWith(
                     QStringLiteral("No response from the Korbo.")));
             }},
            {"connectButton_Action",
             [this] {
                 // No port has been opened here, so Connect reports the serial error in a message
                 // box.
                 emit mWindow->connectButton()->clicked();
                 QCOMPARE(mFixture->test.messageBoxes->texts(),
                          QStringList({"Error opening serial port. Please check the cable is connected"}));
             }},
            {"stopButton_Action",
             [this] {
                 openOnBox(mWindow->vornikserial());
                 emit mWindow->stopButton()->clicked();
                 // The box must receive exactly one command, "K".
                 QTRY_COMPARE(mBox->commands(), QList<QByteArray>({"K"}));
             }},
            {"connectionKey_MouseDown",
             [this] {
                 mWindow->connectionKey()->setText(QStringLiteral("ABCDEFGHIJKLMNOPQ"));
                 QTest::mousePress(mWindow->connectionKey(), Qt::LeftButton);
                 // The key's text is appended after "?" in the link put on the clipboard.
                 QCOMPARE(QGuiApplication::clipboard()->text(),
                          QStringLiteral("https://localhost/connect/?ABCDEFGHIJKLMNOPQ"));
             }},
            {"fadetimer_Action",
             [this] {
                 // With serverconnected set, one tick of fadetimer sends ";ping=" to the service,
                 // logged under ServerOut.
                 mWindow->serverconnected = true;
                 mWindow->fadetimer()->setMode(TimerMode::Single);
                 QVERIFY(static_cast<ManualTimer*>(mWindow->fadetimer())->fire());
                 QCOMPARE(loggedMessages(*mWindow, LogTag::ServerOut), QStringList({";ping="}));
             }},
            {"savePrefs_Action",
             [this] {
                 // Saving returns the stack from the preferences page, index 1, to page 0.
                 mWindow->bridgeUI()->setCurrentIndex(1);
                 emit mWindow->savePrefs()->clicked();
                 QCOMPARE(mWindow->bridgeUI()->currentIndex(), 0);
             }},
            {"monitor10_Action",
             [this] {
                 // The order 2, 0, 1 makes every click change prefmonitor, so a handler that
                 // ignored the index would fail.
                 for (int index : {2, 0, 1}) {
                     emit mWindow->monitor10(index)->clicked();
                     QCOMPARE(mWindow->prefmonitor, index);
                 }
             }},
            {"exitPrefs_Action",
             [this] {
                 mWindow->bridgeUI()->setCurrentIndex(1);
                 emit mWindow->exitPrefs()->clicked();
                 QCOMPARE(mWindow->bridgeUI()->currentIndex(), 0);
             }},
            {"probe_DataAvailable",
             [this] {
                 openOnBox(mWindow->probe());
                 mBox->send("500:");
                 // Bytes from the probe port gather in vornikResults.
                 QTRY_COMPARE(mWindow->vornikResults, QByteArray("500:"));
             }},
            {"probe_Error",
             [this] {
                 emit mWindow->probe()->Error();
                 QCOMPARE(loggedMessages(*mWindow, LogTag::Serial), QStringList({"Port error"}));
             }},
            {"limitsTightened",
             [this] {
                 // Output still queued when a limit is made tighter is thrown away, and the box asked for status.
                 openOnBox(mWindow->vornikserial());
                 // Each edit tightens one limit: a check box turned on or a maximum set to 7. One
                 // check covers all six rows that share the handler.
                 const QList<std::function<void()>> edits = {
                     [this] { mWindow->blockPower()->setChecked(true); },
                     [this] { mWindow->blockProgram()->setChecked(true); },
                     [this] { mWindow->limitA()->setChecked(true); },
                     [this] { mWindow->maxA()->setText(QStringLiteral("7")); },
                     [this] { mWindow->limitB()->setChecked(true); },
                     [this] { mWindow->maxB()->setText(QStringLiteral("7")); },
                 };
                 for (const auto& edit : edits) {
                     // "Z" is queued first, so the last SerialOut line being "S" shows the handler
                     // acted after it.
                     mWindow->sendRudiCommand(QStringLiteral("Z"));
                     edit();
                     QCOMPARE(loggedMessages(*mWindow, LogTag::SerialOut).last(), QStringLiteral("S"));
                 }
             }},
            {"probeTimer_Action",
             [this] {
                 mWindow->probeTimer()->setMode(TimerMode::Single);
                 QVERIFY(static_cast<ManualTimer*>(mWindow->probeTimer())->fire());
                 // One tick of probeTimer finishes the scan, and the status line says so.
                 QCOMPARE(mWindow->serverinfo()->text(), QStringLiteral("Scan completed"));
             }},
        };
    }

private slots:
    void init()
    {
        mFixture = std::make_unique<WindowFixture>();
        mWindow = mFixture->window.get();
        // Logging on from the start gives loggedMessages something to read in the probe_Error,
        // fadetimer and limitsTightened checks.
        mWindow->_showLog_Action(0);
    }
    void cleanup()
    {
        // The window goes first, before the fake box and service it may still be connected to.
        mFixture.reset();
        mBox.reset();
        mService.reset();
    }

    void theWiringIsTheDeclaredTable()
    {
        const QList<Row>& expected = ExpectedWiring;
        const QList<Row> bound = boundRows();
        // Sizes are compared first so the index loop stays within both lists; fields are compared
        // one by one so a failure names the field.
        QCOMPARE(bound.size(), expected.size());
        for (int i = 0; i < bound.size(); ++i) {
            QCOMPARE(bound[i].member, expected[i].member);
            QCOMPARE(bound[i].event, expected[i].event);
            QCOMPARE(bound[i].handler, expected[i].handler);
        }
    }

    // Every signal of every member has exactly the connections the table makes, beyond those the members
    // come with when built.
    void nothingElseIsHandled()
    {
        // The bare window's members carry only the connections they make themselves, and that
        // count is the baseline subtracted below.
        QMainWindow unwired;
        createMainWindowMembers(unwired, mFixture->test.platform);
        const QList<Row> bound = boundRows();
        for (const QString& name : MemberNames) {
            const QList<QObject*> members = mWindow->findChildren<QObject*>(name);
            const QList<QObject*> references = unwired.findChildren<QObject*>(name);
            // Equal counts of same-named objects let index m pair each member with its reference;
            // monitor10, for example, names more than one.
            QVERIFY2(!members.isEmpty() && members.size() == references.size(), qPrintable(name));
            for (int m = 0; m < members.size(); ++m) {
                const QMetaObject* meta = members[m]->metaObject();
                // QObject's own signals (destroyed, objectNameChanged) are no events of a control.
                for (int index = QObject::staticMetaObject.methodCount(); index < meta->methodCount(); ++index) {
                    const QMetaMethod signal = meta->method(index);
                    // A signal's shortened forms (clicked() for clicked(bool)) share its connections.
                    if (signal.methodType() != QMetaMethod::Signal || (signal.attributes() & QMetaMethod::Cloned))
                        continue;
                    // Each row adds 1 when it names this member and its event maps to this signal.
                    // MouseDown maps to an empty signature and so adds nothing.
                    int wired = 0;
                    for (const Row& row : bound)
                        wired += row.member == name && signalOf(members[m], row.event) == signal.methodSignature();
                    // For example, connectButton's clicked(bool) has one row, so exactly one
                    // connection beyond the baseline must exist.
                    const int added =
                        SignalPeek::receiversOf(members[m], signal) - SignalPeek::receiversOf(references[m], signal);
                    QVERIFY2(added == wired,
                             qPrintable(name + QLatin1Char('.') + signal.methodSignature() +
                                        QStringLiteral(": %1 connections, %2 wired").arg(added).arg(wired)));
                }
            }
        }
    }

    void everyWiredEventHasABehaviourCheck()
    {
        const auto checks = behaviourChecks();
        // A handler shared by several rows, such as limitsTightened, needs one check only.
        for (const Row& row : boundRows())
            QVERIFY2(checks.count(row.handler) == 1, qPrintable("no check for " + row.handler));
    }

    void eachWiredEventReachesItsHandler_data()
    {
        QTest::addColumn<QString>("handler");
        // Rows are named by member and event, such as "ping Action".
        for (const Row& row : boundRows())
            QTest::newRow(qPrintable(row.member + QLatin1Char(' ') + row.event)) << row.handler;
    }

    void eachWiredEventReachesItsHandler()
    {
        QFETCH(QString, handler);
        // Checks are rebuilt for each row because each one captures this and acts on the current
        // fixture. QFAIL returns, so the missing case never reaches the call.
        const auto checks = behaviourChecks();
        const auto check = checks.find(handler);
        if (check == checks.end())
            QFAIL(qPrintable("no check for " + handler));
        check->second();
    }
};

QTEST_MAIN(TestWiring)
#include "test_wiring.moc"
