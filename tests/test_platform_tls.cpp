/*
 * Checks the TLS socket that systemPlatform() creates. Before Connect, setters and I/O change
 * nothing observable. The first Connect uses the given configuration to reach a local fake service
 * and exchange a line. With no configuration, the system's authorities refuse the fake service's
 * certificate.
 */
#include "fixtures/FakeService.h"
#include "platform/Platform.h"

#include <QSignalSpy>
#include <QtTest>

// The platform's TLS socket is made when the service is first connected to: before that it holds its address
// and port, and every other operation is harmless.
class TestPlatformTls : public QObject
{
    Q_OBJECT

private slots:
    void beforeConnectNothingHappensAndNothingFails()
    {
        std::unique_ptr<TlsSocket> socket = systemPlatform().newTlsSocket(FakeService::clientConfiguration());
        QSignalSpy error(socket.get(), &TlsSocket::Error);
        socket->setAddress(QStringLiteral("localhost"));
        socket->setPort(4242);
        QCOMPARE(socket->Address(), QStringLiteral("localhost"));
        QCOMPARE(socket->Port(), 4242);
        socket->Write("ignored\r");
        socket->Flush();
        QCOMPARE(socket->ReadAll(), QByteArray());
        socket->Close();
        // -1 is the error code expected while no connection has been attempted.
        QCOMPARE(socket->LastErrorCode(), -1);
        QCOMPARE(error.count(), 0);
    }

    void theFirstConnectReachesTheServiceWithTheGivenConfiguration()
    {
        FakeService service;
        QVERIFY(service.isListening());
        std::unique_ptr<TlsSocket> socket = systemPlatform().newTlsSocket(FakeService::clientConfiguration());
        QSignalSpy connected(socket.get(), &TlsSocket::Connected);
        QSignalSpy dataAvailable(socket.get(), &TlsSocket::DataAvailable);
        socket->setAddress(FakeService::hostName());
        socket->setPort(service.port());
        socket->Connect();
        QTRY_COMPARE(connected.count(), 1);

        socket->Write(";getkey:Vornik Connect build 38\r");
        socket->Flush();
        // The service counts the lines it has received. Flush must push the written line out
        // before the service can send its reply.
        QTRY_VERIFY(service.hasLines(1));
        service.send(";203:AB12CD\r\n");
        QByteArray received;
        // ReadAll drains what has arrived, so each retry appends to received. A reply that comes
        // in over several reads still compares whole.
        QTRY_COMPARE(received += socket->ReadAll(), QByteArray(";203:AB12CD\r\n"));
        QVERIFY(dataAvailable.count() >= 1);
        socket->Close();
        // Close must reach the service as exactly one disconnection.
        QTRY_COMPARE(service.disconnectionCount(), 1);
    }

    // Without a configuration of its own the socket trusts the system's authorities only, so the test
    // authority's certificate is refused.
    void withoutAConfigurationTheSystemsAuthoritiesDecide()
    {
        FakeService service;
        QVERIFY(service.isListening());
        std::unique_ptr<TlsSocket> socket = systemPlatform().newTlsSocket(std::nullopt);
        QSignalSpy connected(socket.get(), &TlsSocket::Connected);
        QSignalSpy error(socket.get(), &TlsSocket::Error);
        socket->setAddress(FakeService::hostName());
        socket->setPort(service.port());
        socket->Connect();
        QTRY_COMPARE(error.count(), 1);
        QCOMPARE(connected.count(), 0);
        // The refused handshake is expected to leave the service's connection count at zero.
        QCOMPARE(service.connectionCount(), 0);
    }
};

QTEST_MAIN(TestPlatformTls)
#include "test_platform_tls.moc"
