#include "fixtures/FakeBox.h"
#include "platform/QtSerialPort.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void statusRequestReachesTheBox();
    void boxAnswerComesBackWhole_data();
    void boxAnswerComesBackWhole();
    void lineSettingsAreTheBoxs();
    void openOnPseudoTerminalRaisesNoError();
    void openOfMissingPortFailsQuietly();
    void closeTwiceIsHarmless();
    void closedPortIgnoresWritesAndReads();
    void portCanBeOpenedAgainAfterClose();
    void vanishedPortRaisesErrorWithoutStorm_data();
    void vanishedPortRaisesErrorWithoutStorm();

private:
    // Answers everything waiting, collecting it until it equals what is expected (for QTRY_COMPARE).
    QByteArray collect();
    // Lets the event loop run until an unrelated timer has ticked count times: a window in which events that
    // are due would have arrived, measured in events rather than by the clock.
    void letEventsRun(int ticks);

    std::unique_ptr<FakeBox> mBox;
    std::unique_ptr<QtSerialPort> mPort;
    QByteArray mCollected;
};

void TestSerialPort::init()
{
    mBox = std::make_unique<FakeBox>();
    QVERIFY2(mBox->isValid(), "no pseudo-terminal could be made");
    mPort = std::make_unique<QtSerialPort>();
    mPort->setPortName(mBox->portName());
    mCollected.clear();
}

void TestSerialPort::cleanup()
{
    mPort.reset();
    mBox.reset();
}

QByteArray TestSerialPort::collect()
{
    mCollected += mPort->ReadAll();
    return mCollected;
}

void TestSerialPort::letEventsRun(int ticks)
{
    QTimer ticker;
    int ticked = 0;
    connect(&ticker, &QTimer::timeout, this, [&ticked] { ++ticked; });
    ticker.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(ticked >= ticks, 10000);
}

void TestSerialPort::statusRequestReachesTheBox()
{
    QVERIFY(mPort->Open());

    mPort->Write("S\r");
    mPort->Flush();

    QTRY_COMPARE(mBox->received(), QByteArray("S\r"));
    QCOMPARE(mBox->commands(), QList<QByteArray>{"S"});
}

void TestSerialPort::boxAnswerComesBackWhole_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");

    QTest::newRow("one status line in one piece") << QList<QByteArray>{"512:40:60:0:0:0:0:0:2.107\r\n"};
    QTest::newRow("one status line in three pieces") << QList<QByteArray>{"512:40:6", "0:0:0:0:0:0", ":2.107\r\n"};
    QTest::newRow("two lines and the start of a third")
        << QList<QByteArray>{"512:40:60:0:0:0:0:0:2.107\n430:0:0:0:0:0:0:0:2.106\n", "641:1"};
    QTest::newRow("every byte value but none") << [] {
        QByteArray all;
        for (int b = 1; b < 256; ++b)
            all += static_cast<char>(b);
        return QList<QByteArray>{all};
    }();
}

void TestSerialPort::boxAnswerComesBackWhole()
{
    QFETCH(QList<QByteArray>, pieces);
    QSignalSpy dataAvailable(mPort.get(), &SerialPort::DataAvailable);
    QSignalSpy error(mPort.get(), &SerialPort::Error);
    QVERIFY(mPort->Open());

    // Each piece is sent once the previous one has been read, so every later arrival is its own event.
    QByteArray expected;
    for (const QByteArray& piece : pieces) {
        const int eventsBefore = static_cast<int>(dataAvailable.count());
        expected += piece;
        mBox->send(piece);
        QTRY_COMPARE(collect(), expected);
        QVERIFY(dataAvailable.count() > eventsBefore);
    }
    QCOMPARE(mPort->ReadAll(), QByteArray());
    QCOMPARE(error.count(), 0);
}

void TestSerialPort::lineSettingsAreTheBoxs()
{
    const std::optional<FakeBox::LineSettings> before = mBox->lineSettings();
    QVERIFY(before);
    QCOMPARE(before->baudRate, 115200); // the fixture's own, so that the check below means something

    QVERIFY(mPort->Open());

    const std::optional<FakeBox::LineSettings> line = mBox->lineSettings();
    QVERIFY(line);
    QCOMPARE(line->baudRate, 9600);
    QCOMPARE(line->dataBits, 8);
    QCOMPARE(line->parity, 'N');
    QCOMPARE(line->stopBits, 1);
    QCOMPARE(line->hardwareFlowControl, false);
    QCOMPARE(line->softwareFlowControl, false);
}

void TestSerialPort::openOnPseudoTerminalRaisesNoError()
{
    QSignalSpy error(mPort.get(), &SerialPort::Error);

    // A pseudo-terminal has no DTR line to drive; that must not count as a failure.
    QVERIFY(mPort->Open());
    QVERIFY(mPort->isOpen());

    // A full round trip lets any queued event arrive before the count is taken.
    mBox->setStatusLine("512:40:60:0:0:0:0:0:2.107\n");
    mPort->Write("S\r");
    mPort->Flush();
    QTRY_COMPARE(collect(), mBox->statusLine());
    QCOMPARE(error.count(), 0);
}

void TestSerialPort::openOfMissingPortFailsQuietly()
{
    QSignalSpy error(mPort.get(), &SerialPort::Error);
    mPort->setPortName(QStringLiteral("/dev/no-such-serial-port"));

    QVERIFY(!mPort->Open());
    QVERIFY(!mPort->isOpen());
    letEventsRun(3);
    QCOMPARE(error.count(), 0);
}

void TestSerialPort::closeTwiceIsHarmless()
{
    QSignalSpy error(mPort.get(), &SerialPort::Error);
    QVERIFY(!mPort->isWorking());
    QVERIFY(mPort->Open());
    QVERIFY(mPort->isWorking());

    mPort->Close();
    QVERIFY(!mPort->isOpen());
    QVERIFY(!mPort->isWorking());
    mPort->Close();
    QVERIFY(!mPort->isOpen());
    letEventsRun(3);
    QCOMPARE(error.count(), 0);
}

void TestSerialPort::closedPortIgnoresWritesAndReads()
{
    QSignalSpy error(mPort.get(), &SerialPort::Error);

    // Never opened.
    mPort->Write("K\r");
    mPort->Flush();
    QCOMPARE(mPort->ReadAll(), QByteArray());

    // Opened, then closed, with the box's bytes still waiting on the line.
    QVERIFY(mPort->Open());
    mPort->Close();
    mBox->send("512:40:60:0:0:0:0:0:2.107\n");
    mPort->Write("K\r");
    mPort->Flush();
    QCOMPARE(mPort->ReadAll(), QByteArray());

    // Neither write reached the box: the next one to arrive there is the first it sees.
    QVERIFY(mPort->Open());
    mPort->Write("S\r");
    mPort->Flush();
    QTRY_COMPARE(mBox->received(), QByteArray("S\r"));
    QCOMPARE(error.count(), 0);
}

void TestSerialPort::portCanBeOpenedAgainAfterClose()
{
    mBox->setStatusLine("430:10:20:0:0:0:0:0:2.106\n");
    QVERIFY(mPort->Open());
    mPort->Close();

    QVERIFY(mPort->Open());
    mPort->Write("S\r");
    mPort->Flush();
    QTRY_COMPARE(collect(), mBox->statusLine());
}

void TestSerialPort::vanishedPortRaisesErrorWithoutStorm_data()
{
    QTest::addColumn<bool>("writeAtOnce");

    QTest::newRow("found while reading") << false;
    QTest::newRow("found while writing") << true;
}

void TestSerialPort::vanishedPortRaisesErrorWithoutStorm()
{
    QFETCH(bool, writeAtOnce);
    QSignalSpy error(mPort.get(), &SerialPort::Error);
    QVERIFY(mPort->Open());

    mBox->vanish();
    if (writeAtOnce) {
        mPort->Write("S\r");
        mPort->Flush();
    }

    QTRY_VERIFY(error.count() >= 1);
    // A hung-up terminal reads as end of file, which QSerialPort calls a read error (or a resource error,
    // depending on what errno it finds lying about).
    QVERIFY2(mPort->LastErrorCode() == QSerialPort::ReadError || mPort->LastErrorCode() == QSerialPort::ResourceError,
             qPrintable(QString::number(mPort->LastErrorCode())));
    // The port stays open; what the application does about it is its own affair. It no longer works, though.
    QVERIFY(mPort->isOpen());
    QVERIFY(!mPort->isWorking());

    // The hung-up line stays readable for ever; that must not become an endless stream of events.
    letEventsRun(20);
    QCOMPARE(error.count(), 1);

    // Writing to it and closing it afterwards neither crash nor raise anything more.
    mPort->Write("S\r");
    mPort->Flush();
    QCOMPARE(mPort->ReadAll(), QByteArray());
    letEventsRun(5);
    QCOMPARE(error.count(), 1);
    mPort->Close();
    QVERIFY(!mPort->isOpen());
    mPort->Close();
    QCOMPARE(error.count(), 1);
}

QTEST_MAIN(TestSerialPort)
#include "test_serial_port.moc"
