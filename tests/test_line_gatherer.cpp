/*
 * Pins down how status lines are gathered from serial reads: gatherStatusLine adds each read to a
 * buffer the caller keeps between calls and answers Waiting, Overflow or one finished Line. The
 * rows show the rules: a read that ends without LF waits, even when the buffer already holds a
 * whole line; CRs anywhere are dropped and blanks and tabs trimmed; only the first line in the
 * buffer is given and the rest discarded; and waiting bytes past MaxPendingBytes are thrown away.
 * LineGatherer::gather takes the same buffer plus the time of each read and returns every line
 * with when its bytes came, the silence before it and whether it was held up.
 */
#include "device/LineGatherer.h"

#include <QTest>

namespace {

// What each read gave: "-" while waiting, "!" for an overflow, otherwise the line read.
QStringList feed(QByteArray& buffer, const QList<QByteArray>& reads)
{
    QStringList results;
    for (const QByteArray& received : reads) {
        // The same buffer goes to every call, so a line begun in one read is finished by a later
        // one.
        const GatheredLine gathered = gatherStatusLine(buffer, received);
        switch (gathered.kind) {
        case GatheredLine::Waiting:
            results << "-";
            break;
        case GatheredLine::Overflow:
            results << "!";
            break;
        case GatheredLine::Line:
            results << gathered.line;
            break;
        }
    }
    return results;
}

} // namespace

class TestLineGatherer : public QObject
{
    Q_OBJECT

private slots:
    void readsLinesFromTheReads_data();
    void readsLinesFromTheReads();
    void keepsAPartialLineUntilItsLineEnd();
    void throwsAwayARunWithoutLineEndPastTheBound();
    void readsALongLineThatEndsInOneRead();
    void keepsEveryByteOfTheLine();
    void tellsHowEachLineArrived_data();
    void tellsHowEachLineArrived();
};

void TestLineGatherer::readsLinesFromTheReads_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("results");

    QTest::newRow("a line in three pieces is read once, at its LF")
        << QList<QByteArray>{"600:100:", "99:1:2:3:4", ":5:2.107\n"}
        << QStringList{"-", "-", "600:100:99:1:2:3:4:5:2.107"};
    QTest::newRow("CR LF is removed") << QList<QByteArray>{"600:1:2:3:4:5:6:7:2.107\r\n"}
                                      << QStringList{"600:1:2:3:4:5:6:7:2.107"};
    QTest::newRow("CR and LF arriving apart")
        << QList<QByteArray>{"600:1:2.107\r", "\n"} << QStringList{"-", "600:1:2.107"};
    QTest::newRow("a CR inside the line is removed too") << QList<QByteArray>{"60\r0:1\n"} << QStringList{"600:1"};
    QTest::newRow("blanks and tabs around the line are trimmed")
        << QList<QByteArray>{" \t600:1 \t\r\n"} << QStringList{"600:1"};
    QTest::newRow("two lines in one read: only the first")
        << QList<QByteArray>{"first:line\r\nsecond:line\r\n"} << QStringList{"first:line"};
    // The buffer holds first CR LF sec after the first read; at ond CR LF the first line is given
    // and second is discarded with the rest.
    QTest::newRow("a read ending inside a second line waits, then the second is dropped")
        << QList<QByteArray>{"first\r\nsec", "ond\r\n", "third\r\n"} << QStringList{"-", "first", "third"};
    QTest::newRow("lines read one after another are not joined")
        << QList<QByteArray>{"first\n", "second\n"} << QStringList{"first", "second"};
    QTest::newRow("a lone LF reads an empty line") << QList<QByteArray>{"\n"} << QStringList{""};
    QTest::newRow("an empty read waits") << QList<QByteArray>{""} << QStringList{"-"};
    QTest::newRow("an empty read after a partial line keeps it")
        << QList<QByteArray>{"par", "", "tial\n"} << QStringList{"-", "-", "partial"};
    // Waiting bytes past the bound are dropped all together, the finished first line among them.
    QTest::newRow("a line followed by a run past the bound is lost with it")
        << QList<QByteArray>{"first\n" + QByteArray(MaxPendingBytes, 'x'), "next\n"} << QStringList{"!", "next"};
}

void TestLineGatherer::readsLinesFromTheReads()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, results);

    QByteArray buffer;
    QCOMPARE(feed(buffer, reads), results);
    // Once a read gives a line or an overflow the buffer is emptied; only a waiting read leaves
    // bytes in it.
    if (results.last() != "-")
        QVERIFY(buffer.isEmpty());
}

void TestLineGatherer::keepsAPartialLineUntilItsLineEnd()
{
    QByteArray buffer;
    QCOMPARE(gatherStatusLine(buffer, "600:1").kind, GatheredLine::Waiting);
    QCOMPARE(buffer, QByteArray("600:1"));
    // The LF inside this read gives no line because the read ends without one; every byte stays in
    // the buffer.
    QCOMPARE(gatherStatusLine(buffer, "first\nsec").kind, GatheredLine::Waiting);
    QCOMPARE(buffer, QByteArray("600:1first\nsec"));
}

void TestLineGatherer::throwsAwayARunWithoutLineEndPastTheBound()
{
    QByteArray buffer;
    const QByteArray run(MaxPendingBytes / 2, 'x');
    QCOMPARE(feed(buffer, {run, run}), (QStringList{"-", "-"}));
    // Exactly MaxPendingBytes waiting bytes are still kept; one more byte makes it an overflow and
    // empties the buffer.
    QCOMPARE(buffer.size(), MaxPendingBytes);

    QCOMPARE(feed(buffer, {"y"}), QStringList{"!"});
    QVERIFY(buffer.isEmpty());

    // After an overflow the gatherer starts afresh with the next read.
    QCOMPARE(feed(buffer, {"600:1", ":2.107\r\n"}), (QStringList{"-", "600:1:2.107"}));
}

void TestLineGatherer::readsALongLineThatEndsInOneRead()
{
    QByteArray buffer;
    // The bound applies only to bytes left waiting: a line twice its size that ends in the same
    // read is given whole.
    const QByteArray longLine = QByteArray(MaxPendingBytes * 2, 'x') + '\n';
    const GatheredLine gathered = gatherStatusLine(buffer, longLine);
    QCOMPARE(gathered.kind, GatheredLine::Line);
    QCOMPARE(gathered.line.size(), MaxPendingBytes * 2);
    QVERIFY(buffer.isEmpty());
}

void TestLineGatherer::keepsEveryByteOfTheLine()
{
    QByteArray binary;
    // All 256 byte values except CR and LF, 254 bytes, then a NUL below, 255 in all.
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n')
            binary.append(char(byte));
    }
    // A byte that is neither blank nor line end stays at both ends of the line.
    binary.append('\0');

    QByteArray buffer;
    const GatheredLine gathered = gatherStatusLine(buffer, binary + "\r\n");
    QCOMPARE(gathered.kind, GatheredLine::Line);
    QCOMPARE(gathered.line.size(), binary.size());
    QCOMPARE(gathered.line.front(), QChar(0));
    QCOMPARE(gathered.line.back(), QChar(0));
    // Each byte maps to one character as Latin-1, so 0xFF comes back as U+00FF and the round trip
    // gives the same bytes.
    QCOMPARE(gathered.line.toLatin1(), binary);
    QVERIFY(gathered.line.contains(QChar(0xFF)));
}

using Reads = QList<std::pair<double, QByteArray>>;

// A status line reporting channel A at the level.
QByteArray statusLine(int levelA)
{
    // The second field is twice the level, so statusLine(10) begins 500:20: and the reading
    // reports levelA as 10.
    return "500:" + QByteArray::number(levelA * 2) + ":0:0:0:0:0:0:2.107\r\n";
}

void TestLineGatherer::tellsHowEachLineArrived_data()
{
    QTest::addColumn<Reads>("reads");
    QTest::addColumn<QStringList>("arrivals");

    // Times are seconds: OK arrives at 0 and the status line whole at 1, so it had 1 s with no
    // bytes before it.
    QTest::newRow("alone after a silence")
        << Reads{{0.0, "OK\n"}, {1.0, statusLine(10)}} << QStringList{"A 10: 1 to 1, 1 s silent before"};
    QTest::newRow("in two pieces") << Reads{{0.0, "OK\n"}, {1.0, statusLine(10).left(9)}, {1.5, statusLine(10).mid(9)}}
                                   << QStringList{"A 10: 1 to 1.5, 1 s silent before"};
    // With no earlier byte the silence is infinite, which QString::arg prints as inf.
    QTest::newRow("the first line ever") << Reads{{2.0, statusLine(10)}}
                                         << QStringList{"A 10: 2 to 2, inf s silent before"};
    // The status line shares its read with a # whose LF only comes at 4.0, so it is marked held
    // up, and the # line is not a status line.
    QTest::newRow("waited in the buffer behind bytes without LF")
        << Reads{{0.0, "OK\n"}, {1.0, statusLine(10) + "#"}, {4.0, "\n"}}
        << QStringList{"A 10: 1 to 1, 1 s silent before, held up", "not a status line"};
    QTest::newRow("two in one read: both held up")
        << Reads{{0.0, "OK\n"}, {1.0, statusLine(10) + statusLine(20)}}
        << QStringList{"A 10: 1 to 1, 1 s silent before, held up", "A 20: 1 to 1, 0 s silent before, held up"};
    QTest::newRow("after a junk line in the same read: alone, but with no silence before it")
        << Reads{{0.0, "OK\n"}, {1.0, "OK\n" + statusLine(20)}}
        << QStringList{"not a status line", "A 20: 1 to 1, 0 s silent before"};
    // The ? line ends in the same read in which the status line begins, so the silence before it
    // is 0; in the next row the ? line ends a read of its own at 1.0, giving 0.2.
    QTest::newRow("bytes without LF just before it, in the read before")
        << Reads{{0.0, "OK\n"}, {1.0, "?"}, {1.1, "\r\n" + statusLine(10)}}
        << QStringList{"not a status line", "A 10: 1.1 to 1.1, 0 s silent before"};
    QTest::newRow("right at the start of a read after other bytes")
        << Reads{{0.0, "OK\n"}, {1.0, "?\r\n"}, {1.2, statusLine(10)}}
        << QStringList{"A 10: 1.2 to 1.2, 0.2 s silent before"};
    QTest::newRow("a waiting line of two status lines: both held up")
        << Reads{{0.0, "OK\n"}, {1.0, statusLine(10) + statusLine(20).left(5)}, {1.5, statusLine(20).mid(5)}}
        << QStringList{"A 10: 1 to 1, 1 s silent before, held up", "A 20: 1 to 1.5, 0 s silent before, held up"};
}

void TestLineGatherer::tellsHowEachLineArrived()
{
    QFETCH(Reads, reads);
    QFETCH(QStringList, arrivals);

    QByteArray buffer;
    LineGatherer gatherer;
    LineGatherer::Gathered gathered;
    for (const auto& [at, bytes] : reads)
        gathered = gatherer.gather(buffer, bytes, at);
    QCOMPARE(gathered.kind, GatheredLine::Line);
    QStringList told;
    for (const ArrivedLine& line : gathered.lines) {
        // Lines that do not read as a status line have no reading and are told as such.
        if (!line.reading) {
            told << "not a status line";
            continue;
        }
        const LineArrival& arrival = line.arrival;
        told << QStringLiteral("A %1: %2 to %3, %4 s silent before%5")
                    .arg(line.reading->levelA)
                    .arg(arrival.firstByteAt)
                    .arg(arrival.lastByteAt)
                    .arg(arrival.silenceBefore)
                    .arg(arrival.heldUp ? QStringLiteral(", held up") : QString());
    }
    QCOMPARE(told, arrivals);
}

QTEST_APPLESS_MAIN(TestLineGatherer)
#include "test_line_gatherer.moc"
