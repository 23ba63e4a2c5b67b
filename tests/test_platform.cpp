/*
 * Checks what systemPlatform() builds against real facilities: a TLS connection to a local fake
 * service, modal message boxes, the natural order of port names, the system's port list, and the
 * version numbers against the generated resource record. Each slot builds its own platform. MsgBox
 * blocks in a modal loop, so a BoxAnswerer must exist before MsgBox is called. Only its timers,
 * which keep firing inside that loop, can read and dismiss the box.
 */
#include "app/Version.h"
#include "fixtures/FakeService.h"
#include "platform/Platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// What systemPlatform() hands the program: the real TLS settings, message boxes and port list.
class TestSystemPlatform : public QObject
{
    Q_OBJECT

private:
    // A socket from the platform, connecting to the fake service with the given settings.
    struct TlsAttempt
    {
        // Members are built in declaration order: socket first, then the two spies, which attach
        // to socket.get(). Declaring a spy above the socket would hand it a null sender.
        TlsAttempt(const Platform& platform, const std::optional<QSslConfiguration>& tls, const FakeService& service)
            : socket(platform.newTlsSocket(tls)), connected(socket.get(), &TlsSocket::Connected),
              error(socket.get(), &TlsSocket::Error)
        {
            socket->setAddress(FakeService::hostName());
            socket->setPort(service.port());
            // Connect comes last, once both spies exist, so a Connected or Error emitted quickly
            // is still counted.
            socket->Connect();
        }
        std::unique_ptr<TlsSocket> socket;
        QSignalSpy connected;
        QSignalSpy error;
    };
    // Waits for the modal box that MsgBox shows, notes what it shows and answers it with the action.
    class BoxAnswerer : public QObject
    {
    public:
        explicit BoxAnswerer(const QString& action);
        // What the answerer read from the box. icon stays -1 and buttons 0 if no message box ever
        // became the visible modal widget.
        struct
        {
            QString text;
            QString title;
            int icon = -1;
            int buttons = 0;
        } seen;
        // Set only by the guard timer, meaning the action left the box open for the whole 5000 ms.
        bool forced = false;

    private:
        // Fires every 10 ms until a visible message box is found, then stops.
        QTimer mPoll;
        // Single-shot: it ends a box still open 5000 ms after construction.
        QTimer mGuard;
    };

private slots:
    void tlsRefusesACertificateTheSystemDoesNotTrust();
    void messageBoxesShowAndAnswer_data();
    void messageBoxesShowAndAnswer();
    void portNamesInNaturalOrder_data();
    void portNamesInNaturalOrder();
    void systemPortListIsCountedInNaturalOrder();
    void versionIsOneOneZeroBuild38();
};

void TestSystemPlatform::tlsRefusesACertificateTheSystemDoesNotTrust()
{
    FakeService service; // its certificate comes from the test authority, which no system trusts
    QVERIFY2(service.isListening(), "the fake service could not start");
    const Platform platform = systemPlatform();
    // Pins the port that the platform's service description carries.
    QCOMPARE(platform.service.port, 57846);

    TlsAttempt refused(platform, platform.service.tls, service);
    // QTRY_COMPARE keeps the event loop running until the count matches or the wait times out,
    // which gives the asynchronous handshake time to fail.
    QTRY_COMPARE(refused.error.count(), 1);
    QCOMPARE(refused.connected.count(), 0);

    // The same settings connect once they trust the test authority: the certificate was the only obstacle.
    QSslConfiguration trusting = systemTlsConfiguration();
    // Only the fake service's authority is added to the system settings, so this attempt differs
    // from the refused one in trust alone.
    trusting.addCaCertificates(FakeService::clientConfiguration().caCertificates());
    TlsAttempt accepted(platform, trusting, service);
    QTRY_COMPARE(accepted.connected.count(), 1);
    QCOMPARE(accepted.error.count(), 0);
}

TestSystemPlatform::BoxAnswerer::BoxAnswerer(const QString& action)
{
    // The lambda runs inside MsgBox's modal loop and copies action, so it does not depend on the
    // caller's string.
    connect(&mPoll, &QTimer::timeout, this, [this, action] {
        // activeModalWidget() is null before the box appears, and qobject_cast gives null for any
        // modal widget that is not a QMessageBox. Both cases wait for the next tick.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopping before acting keeps a later tick from reading or answering the same box a
        // second time.
        mPoll.stop();
        seen = {box->text(), box->windowTitle(), box->icon(), int(box->standardButtons())};
        if (action == "title-bar close")
            box->close();
        else if (action == "Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(action == "Retry"    ? QMessageBox::Retry
                        : action == "Cancel" ? QMessageBox::Cancel
                                             : QMessageBox::Ok)
                ->click();
    });
    mPoll.start(10);
    // A box the action did not dismiss is ended here, so that the test fails instead of waiting for ever.
    mGuard.setSingleShot(true);
    // done(0) ends the modal loop whatever buttons the box has, so MsgBox returns and the test can
    // check forced.
    connect(&mGuard, &QTimer::timeout, this, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            forced = true;
            box->done(0);
        }
    });
    mGuard.start(5000);
}

void TestSystemPlatform::messageBoxesShowAndAnswer_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");

    // Each row pairs a MsgBoxStyle value with the icon and buttons the box must show and the
    // answer it must return. Closing or Escape must give Cancel's answer on a Retry/Cancel box and
    // Ok's answer on an Ok-only box.
    const int ok = QMessageBox::Ok;
    const int retryCancel = QMessageBox::Retry | QMessageBox::Cancel;
    QTest::newRow("0: OK without icon") << 0 << "OK" << int(QMessageBox::NoIcon) << ok << 1;
    QTest::newRow("0 closed by its title bar") << 0 << "title-bar close" << int(QMessageBox::NoIcon) << ok << 1;
    QTest::newRow("48: warning and OK") << 48 << "OK" << int(QMessageBox::Warning) << ok << 1;
    QTest::newRow("48 closed by its title bar") << 48 << "title-bar close" << int(QMessageBox::Warning) << ok << 1;
    QTest::newRow("53: Retry") << 53 << "Retry" << int(QMessageBox::Warning) << retryCancel << 4;
    QTest::newRow("53: Cancel") << 53 << "Cancel" << int(QMessageBox::Warning) << retryCancel << 2;
    QTest::newRow("53 closed by its title bar is Cancel")
        << 53 << "title-bar close" << int(QMessageBox::Warning) << retryCancel << 2;
    QTest::newRow("53 with Escape is Cancel") << 53 << "Escape" << int(QMessageBox::Warning) << retryCancel << 2;
}

void TestSystemPlatform::messageBoxesShowAndAnswer()
{
    QFETCH(int, style);
    QFETCH(QString, action);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, answer);
    const Platform platform = systemPlatform();
    // Built before the blocking call, so its timers are already running when the modal loop
    // starts.
    BoxAnswerer answerer(action);

    const MsgBoxAnswer given =
        platform.messageBoxes->MsgBox(QStringLiteral("Could not save preferences"), MsgBoxStyle(style));

    // Checked first, so a stuck box is reported as such and not as a mismatch of the fields it
    // never filled in.
    QVERIFY2(!answerer.forced, "the box stayed open");
    const auto& seen = answerer.seen;
    QCOMPARE(seen.text, QStringLiteral("Could not save preferences"));
    // The box is expected to carry no window title.
    QCOMPARE(seen.title, QString());
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(int(given), answer);
}

void TestSystemPlatform::portNamesInNaturalOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ordered");

    // Runs of digits compare by value, so COM2 comes before COM10, while the letters before them
    // are compared as text.
    QTest::newRow("COM numbers by value")
        << QStringList{"COM10", "COM2", "COM1", "COM3"} << QStringList{"COM1", "COM2", "COM3", "COM10"};
    QTest::newRow("Linux names by kind, then number")
        << QStringList{"ttyUSB10", "ttyS1", "ttyUSB2", "ttyACM0", "ttyS0"}
        << QStringList{"ttyACM0", "ttyS0", "ttyS1", "ttyUSB2", "ttyUSB10"};
    QTest::newRow("a number inside the name")
        << QStringList{"tty2a", "tty10a", "tty2"} << QStringList{"tty2", "tty2a", "tty10a"};
    // 010 and 10 have the same value, so the zeros only break the tie, which here puts COM010
    // first.
    QTest::newRow("leading zeros count for nothing but a tie")
        << QStringList{"COM010", "COM9", "COM10"} << QStringList{"COM9", "COM010", "COM10"};
    QTest::newRow("none") << QStringList{} << QStringList{};
}

void TestSystemPlatform::portNamesInNaturalOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, ordered);
    QCOMPARE(inNaturalOrder(names), ordered);
}

void TestSystemPlatform::systemPortListIsCountedInNaturalOrder()
{
    const Platform platform = systemPlatform();
    QStringList names;
    for (int index = 0; index < platform.ports->count(); ++index)
        names << platform.ports->name(index);
    // With no empty names, an empty string from name() can only mean an index out of range.
    QVERIFY(!names.contains(QString()));
    QCOMPARE(names, inNaturalOrder(names));
    // Both one past the end and -1 are expected to give an empty name.
    QCOMPARE(platform.ports->name(names.size()), QString());
    QCOMPARE(platform.ports->name(-1), QString());
}

void TestSystemPlatform::versionIsOneOneZeroBuild38()
{
    QCOMPARE(VersionData::MajorVersion, 1);
    QCOMPARE(VersionData::MinorVersion, 1);
    QCOMPARE(VersionData::BugVersion, 0);
    QCOMPARE(VersionData::NonReleaseVersion, 38);

    // The executable's version record carries the same numbers.
    QFile record(QCoreApplication::applicationDirPath() + QStringLiteral("/../generated/VornikConnect.rc"));
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray text = record.readAll();
    // The newline on each side anchors the statement to a whole line, so a line such as
    // "FILEVERSION 1,1,0,380" does not match.
    QVERIFY(text.contains("\nFILEVERSION 1,1,0,38\n"));
    QVERIFY(text.contains("\nPRODUCTVERSION 1,1,0,38\n"));
    QVERIFY(text.contains("VALUE \"FileVersion\", \"1.1.0.38\""));
}

// QTEST_MAIN creates a QApplication, which the message boxes need.
QTEST_MAIN(TestSystemPlatform)
#include "test_platform.moc"
