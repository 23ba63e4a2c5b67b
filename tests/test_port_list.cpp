#include "platform/PortList.h"

#include <QSerialPortInfo>
#include <QtTest>

#include <algorithm>

// The system's port list: the same ports Qt's own enumeration finds, in an order where numbers count as numbers.
class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    void theSystemsPortsAreTheOnesQtFinds()
    {
        QStringList qtNames;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            qtNames << info.portName();
        std::sort(qtNames.begin(), qtNames.end(), portNameLess);
        QCOMPARE(systemSerialPortNames(), qtNames);

        SystemPortList ports;
        QCOMPARE(ports.count(), qtNames.size());
        for (int index = 0; index < ports.count(); ++index)
            QCOMPARE(ports.name(index), qtNames.at(index));
        QCOMPARE(ports.name(ports.count()), QString());
    }

    // One terminal in a folder laid out as /sys/class/tty is: its device's driver (none: no device at all), and
    // whether a UART sits in its slot.
    void onlyTerminalsThatAreSerialPortsAreListed_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("holdsUart");
        QTest::addColumn<bool>("listed");
        QTest::newRow("a legacy slot with a UART, serial-base layer") << "ttyS0"
                                                                      << "port" << true << true;
        QTest::newRow("an empty legacy slot, serial-base layer") << "ttyS1"
                                                                 << "port" << false << false;
        QTest::newRow("an empty legacy slot, older kernels") << "ttyS2"
                                                             << "serial8250" << false << false;
        QTest::newRow("a legacy slot with a UART, older kernels") << "ttyS3"
                                                                  << "serial8250" << true << true;
        QTest::newRow("a USB adapter") << "ttyUSB0"
                                       << "ftdi_sio" << false << true;
        QTest::newRow("a USB modem line") << "ttyACM0"
                                          << "cdc_acm" << false << true;
        QTest::newRow("a Bluetooth line, no device") << "rfcomm0"
                                                     << "" << false << true;
        QTest::newRow("a terminal without a device") << "ttyprintk"
                                                     << "" << false << false;
        QTest::newRow("a virtual console") << "tty7"
                                           << "" << false << false;
    }

    void onlyTerminalsThatAreSerialPortsAreListed()
    {
#ifdef Q_OS_LINUX
        QFETCH(QString, terminal);
        QFETCH(QString, driver);
        QFETCH(bool, holdsUart);
        QFETCH(bool, listed);
        QTemporaryDir ttyClass;
        QVERIFY(ttyClass.isValid());
        const QString device = ttyClass.filePath(terminal + "/device");
        QVERIFY(QDir().mkpath(driver.isEmpty() ? ttyClass.filePath(terminal) : device));
        if (!driver.isEmpty())
            QVERIFY(QFile::link("/sys/bus/some-bus/drivers/" + driver, device + "/driver"));

        const QStringList names = linuxSerialPortNames(
            QFile::encodeName(ttyClass.path()), [&](const QString& name) { return name == terminal && holdsUart; });

        QCOMPARE(names, listed ? QStringList{terminal} : QStringList{});
#else
        QSKIP("the terminals are read from sysfs on Linux only");
#endif
    }

    void portNamesSortWithTheirNumbersAsNumbers_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("COM2 before COM10")
            << QStringList{"COM10", "COM2", "COM1"} << QStringList{"COM1", "COM2", "COM10"};
        QTest::newRow("kinds apart, numbers within") << QStringList{"ttyUSB10", "ttyS1", "ttyUSB9", "ttyACM0", "ttyS0"}
                                                     << QStringList{"ttyACM0", "ttyS0", "ttyS1", "ttyUSB9", "ttyUSB10"};
        QTest::newRow("leading zeros do not count") << QStringList{"COM010", "COM9"} << QStringList{"COM9", "COM010"};
        QTest::newRow("a name that is a prefix comes first")
            << QStringList{"ttyS0a", "ttyS0"} << QStringList{"ttyS0", "ttyS0a"};
        QTest::newRow("numbers longer than any integer")
            << QStringList{"COM123456789012345678901", "COM99"} << QStringList{"COM99", "COM123456789012345678901"};
    }

    void portNamesSortWithTheirNumbersAsNumbers()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, sorted);
        std::sort(names.begin(), names.end(), portNameLess);
        QCOMPARE(names, sorted);
    }
};

QTEST_MAIN(TestPortList)
#include "test_port_list.moc"
