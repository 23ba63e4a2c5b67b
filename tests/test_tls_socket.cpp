/*
 * Tests the TLS client socket against a local fake service. init gives each test a fresh socket
 * with spies on its Connected, DataAvailable and Error signals, and cleanup removes them. Tests
 * drive Connect, Write, Flush and Close, then wait through the QTRY macros on the spies or on what
 * the service recorded. "Nothing more happens" is judged by letting an unrelated timer tick a few
 * times, never by the clock. Failures are checked both by the number of Error signals and by
 * LastErrorCode against QAbstractSocket error values.
 */
#include "fixtures/FakeService.h"
#include "platform/QtTlsSocket.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <memory>

class TestTlsSocket : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void verifiedConnectionCarriesBytesBothWays();
    void refusedCertificateIsAnError_data();
    void refusedCertificateIsAnError();
    void nothingListeningIsAnError();
    void closeDeliversWhatWasWrittenFirst();
    void closeWhileConnectingGivesTheAttemptUp();
    void serverClosingIsAnError_data();
    void serverClosingIsAnError();
    void callsOnSocketThatIsNotUpAreHarmless();

private:
    // Connects mSocket to the service and waits for the Connected event.
    void connectTo(const FakeService& service, const QString& host = FakeService::hostName());
    // Each call adds what ReadAll returns to a running total and returns that total, so a reply
    // that arrives in several pieces can still be compared as a whole inside QTRY_COMPARE.
    QByteArray collect();
    // Lets the event loop run until an unrelated timer has ticked count times.
    void letEventsRun(int ticks);

    std::unique_ptr<QtTlsSocket> mSocket;
    std::unique_ptr<QSignalSpy> mConnected;
    std::unique_ptr<QSignalSpy> mDataAvailable;
    std::unique_ptr<QSignalSpy> mError;
    // Running total for collect; init clears it so one test's bytes never count in the next.
    QByteArray mCollected;
};

// The spies are attached right after the socket is made, before any test code runs, so no signal
// is missed.
void TestTlsSocket::init()
{
    mSocket = std::make_unique<QtTlsSocket>(FakeService::clientConfiguration());
    mConnected = std::make_unique<QSignalSpy>(mSocket.get(), &TlsSocket::Connected);
    mDataAvailable = std::make_unique<QSignalSpy>(mSocket.get(), &TlsSocket::DataAvailable);
    mError = std::make_unique<QSignalSpy>(mSocket.get(), &TlsSocket::Error);
    mCollected.clear();
}

// The spies are reset before the socket whose signals they watch.
void TestTlsSocket::cleanup()
{
    mConnected.reset();
    mDataAvailable.reset();
    mError.reset();
    mSocket.reset();
}

// A failed QVERIFY or QTRY here returns only from this helper, so every caller checks
// QTest::currentTestFailed afterwards and stops itself.
void TestTlsSocket::connectTo(const FakeService& service, const QString& host)
{
    QVERIFY2(service.isListening(), "the fake service could not start");
    mSocket->setAddress(host);
    mSocket->setPort(service.port());
    mSocket->Connect();
    // A connection counts as up only when both sides agree: Connected on the client, a client on
    // the service, and no Error on the way.
    QTRY_COMPARE(mConnected->count(), 1);
    QTRY_VERIFY(service.hasClient());
    QCOMPARE(mError->count(), 0);
}

QByteArray TestTlsSocket::collect()
{
    mCollected += mSocket->ReadAll();
    return mCollected;
}

void TestTlsSocket::letEventsRun(int ticks)
{
    QTimer ticker;
    int ticked = 0;
    connect(&ticker, &QTimer::timeout, this, [&ticked] { ++ticked; });
    ticker.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(ticked >= ticks, 10000);
}

void TestTlsSocket::verifiedConnectionCarriesBytesBothWays()
{
    FakeService service;
    connectTo(service);
    if (QTest::currentTestFailed())
        return;

    mSocket->Write(";getkey:Vornik Connect build 38\r");
    mSocket->Flush();
    QTRY_VERIFY(service.hasLines(1));
    // The line is written ending in a carriage return; the service's lines come back without that
    // terminator.
    QCOMPARE(service.lines(), QList<QByteArray>{";getkey:Vornik Connect build 38"});

    service.send(";203:AB12CD\r\n");
    QTRY_COMPARE(collect(), QByteArray(";203:AB12CD\r\n"));
    QVERIFY(mDataAvailable->count() >= 1);

    // A later arrival is announced again.
    const int eventsBefore = static_cast<int>(mDataAvailable->count());
    service.send("K");
    QTRY_COMPARE(collect(), QByteArray(";203:AB12CD\r\nK"));
    // A second arrival must raise DataAvailable again, not just add to bytes already announced.
    QVERIFY(mDataAvailable->count() > eventsBefore);
    QCOMPARE(mError->count(), 0);
}

void TestTlsSocket::refusedCertificateIsAnError_data()
{
    QTest::addColumn<FakeService::Certificate>("certificate");

    QTest::newRow("certificate under no trusted authority") << FakeService::Certificate::Untrusted;
    QTest::newRow("certificate for another host name") << FakeService::Certificate::WrongName;
}

void TestTlsSocket::refusedCertificateIsAnError()
{
    QFETCH(FakeService::Certificate, certificate);
    FakeService service(certificate);
    QVERIFY(service.isListening());
    mSocket->setAddress(FakeService::hostName());
    mSocket->setPort(service.port());

    // Write and Flush come before the handshake can finish. The service then counts no connection
    // and receives no bytes, so nothing queued leaves before the certificate is accepted.
    mSocket->Connect();
    mSocket->Write(";getkey:Vornik Connect build 38\r");
    mSocket->Flush();

    QTRY_COMPARE(mError->count(), 1);
    QCOMPARE(mSocket->LastErrorCode(), int(QAbstractSocket::SslHandshakeFailedError));
    // One Error and then silence: the failure is reported exactly once.
    letEventsRun(5);
    QCOMPARE(mError->count(), 1);
    QCOMPARE(mConnected->count(), 0);
    QCOMPARE(service.connectionCount(), 0);
    QCOMPARE(service.received(), QByteArray());
}

void TestTlsSocket::nothingListeningIsAnError()
{
    // A port that was free a moment ago.
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port; the probe closes when the block ends, so
        // nothing listens there any more.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    mSocket->setAddress(FakeService::hostName());
    mSocket->setPort(port);

    mSocket->Connect();

    QTRY_COMPARE(mError->count(), 1);
    QCOMPARE(mSocket->LastErrorCode(), int(QAbstractSocket::ConnectionRefusedError));
    letEventsRun(5);
    QCOMPARE(mError->count(), 1);
    QCOMPARE(mConnected->count(), 0);
}

void TestTlsSocket::closeDeliversWhatWasWrittenFirst()
{
    FakeService service;
    connectTo(service);
    if (QTest::currentTestFailed())
        return;

    // More than fits in one write to the network, so that some of it is still queued when Close is called.
    QByteArray expected;
    // Each line is about 30 bytes, so 20000 lines come to roughly 600 KB, queued before Close is
    // called at once.
    for (int i = 0; i < 20000; ++i) {
        const QByteArray line = "512:40:60:0:0:0:0:0:2.107 #" + QByteArray::number(i);
        mSocket->Write(line + '\r');
        expected += line + '\r';
    }
    mSocket->Write(";quit\r");
    expected += ";quit\r";
    mSocket->Close();

    QTRY_COMPARE(service.disconnectionCount(), 1);
    // Sizes are compared first so that a mismatch reports two lengths; the byte-for-byte check
    // uses QVERIFY, which does not print both arrays.
    QCOMPARE(service.received().size(), expected.size());
    QVERIFY(service.received() == expected);
    QCOMPARE(service.lines().constLast(), QByteArray(";quit"));
    // Closing on purpose is no failure.
    QCOMPARE(mError->count(), 0);
}

void TestTlsSocket::closeWhileConnectingGivesTheAttemptUp()
{
    FakeService service;
    QVERIFY(service.isListening());
    mSocket->setAddress(FakeService::hostName());
    mSocket->setPort(service.port());

    // There is no direct way to see that the closed attempt never comes up. A second client that
    // connects and is heard shows that enough time has passed for it; the service must still count
    // only one connection.
    mSocket->Connect();
    mSocket->Close();

    // A second client, started later, comes up and is heard: the first would have been by then.
    QtTlsSocket later(FakeService::clientConfiguration());
    QSignalSpy laterConnected(&later, &TlsSocket::Connected);
    later.setAddress(FakeService::hostName());
    later.setPort(service.port());
    later.Connect();
    QTRY_COMPARE(laterConnected.count(), 1);
    later.Write(";getkey:Vornik Connect build 38\r");
    later.Flush();
    QTRY_VERIFY(service.hasLines(1));
    letEventsRun(5);

    QCOMPARE(mConnected->count(), 0);
    QCOMPARE(mError->count(), 0);
    QCOMPARE(service.connectionCount(), 1);
}

void TestTlsSocket::serverClosingIsAnError_data()
{
    QTest::addColumn<bool>("withGoodbye");

    QTest::newRow("server says goodbye") << true;
    QTest::newRow("server drops the connection") << false;
}

void TestTlsSocket::serverClosingIsAnError()
{
    QFETCH(bool, withGoodbye);
    FakeService service;
    connectTo(service);
    if (QTest::currentTestFailed())
        return;

    // Both a closing handshake and an abrupt drop must end in one Error with
    // RemoteHostClosedError.
    if (withGoodbye)
        service.disconnectClient();
    else
        service.dropClient();

    QTRY_COMPARE(mError->count(), 1);
    QCOMPARE(mSocket->LastErrorCode(), int(QAbstractSocket::RemoteHostClosedError));
    letEventsRun(5);
    QCOMPARE(mError->count(), 1);
}

void TestTlsSocket::callsOnSocketThatIsNotUpAreHarmless()
{
    // On a socket that was never connected, ReadAll gives nothing and Close may be called twice.
    // The same socket must then still connect, and the only line the service receives is the one
    // written after that.
    mSocket->Write(";end\r");
    mSocket->Flush();
    QCOMPARE(mSocket->ReadAll(), QByteArray());
    mSocket->Close();
    mSocket->Close();

    // Nothing written before the connection reaches the service once it is up.
    FakeService service;
    connectTo(service);
    if (QTest::currentTestFailed())
        return;
    mSocket->Write(";wait=AB12CD\r");
    mSocket->Flush();
    QTRY_VERIFY(service.hasLines(1));
    QCOMPARE(service.lines(), QList<QByteArray>{";wait=AB12CD"});
    QCOMPARE(mError->count(), 0);
}

QTEST_MAIN(TestTlsSocket)
#include "test_tls_socket.moc"
