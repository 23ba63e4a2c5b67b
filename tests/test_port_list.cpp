/*
 * Checks how serial port names are found and ordered: systemSerialPortNames against
 * SystemPortList, linuxSerialPortNames on a temporary folder laid out like the tty class in sysfs,
 * and the portNameLess ordering. A FakeProbe stands in for opening devices and records which names
 * were asked about. The Terminals table drives both the per-terminal data rows and the
 * whole-folder test, and namesWhere turns its listed and probed flags into the expected name
 * lists.
 */
#include "platform/PortList.h"

#include <QtTest>

#include <algorithm>

namespace {

// One terminal in a folder laid out as /sys/class/tty is: the driver behind its device (nullptr: no device at
// all; empty: a device without a driver link), whether a UART sits in its slot, whether it is a serial port,
// and whether telling that needs the probe, which opens the device.
struct Terminal
{
    // The data row's tag.
    const char* row;
    const char* name;
    // nullptr makes only the terminal's folder. An empty string adds a device folder without a
    // driver link. Any other text also adds a driver link ending in that name.
    const char* driver;
    bool holdsUart;
    bool listed;
    bool probed;
};

// In the table, only the ttyS slots are probed, and they are listed exactly when holdsUart is set,
// whatever their driver. Other terminals with a device are listed without a probe. Of those
// without a device, rfcomm0, ttyGS0 and tnt0 are listed, while ttyprintk and tty7 are not.
const Terminal Terminals[] = {
    {"a legacy slot with a UART, serial-base layer", "ttyS0", "port", true, true, true},
    {"an empty legacy slot, serial-base layer", "ttyS1", "port", false, false, true},
    {"an empty legacy slot, older kernels", "ttyS2", "serial8250", false, false, true},
    {"a legacy slot with a UART, older kernels", "ttyS3", "serial8250", true, true, true},
    {"an empty legacy slot whose device has no driver link", "ttyS4", "", false, false, true},
    {"a USB adapter", "ttyUSB0", "ftdi_sio", false, true, false},
    {"a USB modem line", "ttyACM0", "cdc_acm", false, true, false},
    {"a UART of the board itself", "ttyAMA0", "uart-pl011", false, true, false},
    {"a Bluetooth line, no device", "rfcomm0", nullptr, false, true, false},
    {"a USB gadget line, no device", "ttyGS0", nullptr, false, true, false},
    {"a null-modem line, no device", "tnt0", nullptr, false, true, false},
    {"a terminal without a device", "ttyprintk", nullptr, false, false, false},
    {"a virtual console", "tty7", nullptr, false, false, false},
};

// Lays the terminal out in the folder.
bool addTerminal(const QTemporaryDir& ttyClass, const Terminal& terminal)
{
    const QString name = QString::fromLatin1(terminal.name);
    // With no driver, only the terminal's folder is made, with no device subfolder.
    if (!terminal.driver)
        return QDir().mkpath(ttyClass.filePath(name));
    const QString device = ttyClass.filePath(name + QStringLiteral("/device"));
    // The empty-driver check short-circuits, so such a terminal gets a device folder only.
    // QFile::link makes a symbolic link, which may point to a path that does not exist, so no real
    // driver is needed.
    return QDir().mkpath(device) && (!*terminal.driver || QFile::link(QStringLiteral("/sys/bus/some-bus/drivers/") +
                                                                          QString::fromLatin1(terminal.driver),
                                                                      device + QStringLiteral("/driver")));
}

// The probe's answers, as the terminals give them, and the names it was asked about.
struct FakeProbe
{
    QStringList asked;

    // Records every name asked. A name that is not in the table, or a terminal without a UART,
    // answers false.
    bool operator()(const QString& name)
    {
        asked << name;
        return std::any_of(std::begin(Terminals), std::end(Terminals),
                           [&](const Terminal& t) { return name == QLatin1String(t.name) && t.holdsUart; });
    }
};

// A pointer to a bool member lets one helper build the list for listed or for probed.
QStringList namesWhere(bool Terminal::*property)
{
    QStringList names;
    for (const Terminal& terminal : Terminals) {
        if (terminal.*property)
            names << QString::fromLatin1(terminal.name);
    }
    return names;
}

} // namespace

// The system's port list: the serial ports among the system's terminals, in an order where numbers count as
// numbers.
class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    void theSystemsPortsAreNumberedFromZero()
    {
        const QStringList names = systemSerialPortNames();
        // The system's own list must already be in natural order, whatever ports the machine has.
        QCOMPARE(names, inNaturalOrder(names));
        SystemPortList ports;
        QCOMPARE(ports.count(), names.size());
        for (int index = 0; index < ports.count(); ++index)
            QCOMPARE(ports.name(index), names.at(index));
        // One past the last index gives an empty name.
        QCOMPARE(ports.name(ports.count()), QString());
    }

    void onlyTerminalsThatAreSerialPortsAreListed_data()
    {
        QTest::addColumn<int>("index");
        // Each row carries only an index into Terminals, and the slot looks the terminal up.
        for (int index = 0; index < int(std::size(Terminals)); ++index)
            QTest::newRow(Terminals[index].row) << index;
    }

    void onlyTerminalsThatAreSerialPortsAreListed()
    {
#ifdef Q_OS_LINUX
        QFETCH(int, index);
        const Terminal& terminal = Terminals[index];
        QTemporaryDir ttyClass;
        QVERIFY(ttyClass.isValid());
        QVERIFY(addTerminal(ttyClass, terminal));

        FakeProbe probe;
        // std::ref keeps the names recorded in this probe object rather than in a copy that would
        // be lost after the call.
        const QStringList names = linuxSerialPortNames(QFile::encodeName(ttyClass.path()), std::ref(probe));

        const QStringList itself{QString::fromLatin1(terminal.name)};
        QCOMPARE(names, terminal.listed ? itself : QStringList{});
        // The probe may be asked about this terminal only when the table marks it as probed, and
        // then only once.
        QCOMPARE(probe.asked, terminal.probed ? itself : QStringList{});
#else
        // QSKIP reports the row as skipped, not as passed.
        QSKIP("the terminals are read from sysfs on Linux only");
#endif
    }

    // All the terminals in one folder: each is judged on its own, and only the legacy slots are opened.
    void aFolderOfTerminalsGivesItsSerialPorts()
    {
#ifdef Q_OS_LINUX
        QTemporaryDir ttyClass;
        QVERIFY(ttyClass.isValid());
        for (const Terminal& terminal : Terminals)
            QVERIFY2(addTerminal(ttyClass, terminal), terminal.name);

        FakeProbe probe;
        const QStringList names = linuxSerialPortNames(QFile::encodeName(ttyClass.path()), std::ref(probe));

        // Both sides are sorted, so the check is on which names appear, not on the order in which
        // the folder was read.
        QCOMPARE(inNaturalOrder(names), inNaturalOrder(namesWhere(&Terminal::listed)));
        QCOMPARE(inNaturalOrder(probe.asked), inNaturalOrder(namesWhere(&Terminal::probed)));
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
        // When one name is a prefix of the other, the shorter one comes first.
        QTest::newRow("a name that is a prefix comes first")
            << QStringList{"ttyS0a", "ttyS0"} << QStringList{"ttyS0", "ttyS0a"};
        // The 21-digit run is beyond the range of a 64-bit integer, yet it must still sort as a
        // number larger than 99.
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
