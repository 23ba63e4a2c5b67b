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
