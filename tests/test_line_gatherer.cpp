#include "device/LineGatherer.h"

#include <QTest>

namespace {

// What each read gave: "-" while waiting, "!" for an overflow, otherwise the line read.
QStringList feed(QByteArray& buffer, const QList<QByteArray>& reads)
{
    QStringList results;
    for (const QByteArray& received : reads) {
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
    QTest::newRow("a read ending inside a second line waits, then the second is dropped")
        << QList<QByteArray>{"first\r\nsec", "ond\r\n", "third\r\n"} << QStringList{"-", "first", "third"};
    QTest::newRow("lines read one after another are not joined")
        << QList<QByteArray>{"first\n", "second\n"} << QStringList{"first", "second"};
    QTest::newRow("a lone LF reads an empty line") << QList<QByteArray>{"\n"} << QStringList{""};
    QTest::newRow("an empty read waits") << QList<QByteArray>{""} << QStringList{"-"};
    QTest::newRow("an empty read after a partial line keeps it")
        << QList<QByteArray>{"par", "", "tial\n"} << QStringList{"-", "-", "partial"};
    QTest::newRow("a line followed by a run past the bound is lost with it")
        << QList<QByteArray>{"first\n" + QByteArray(MaxPendingBytes, 'x'), "next\n"} << QStringList{"!", "next"};
}

void TestLineGatherer::readsLinesFromTheReads()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, results);

    QByteArray buffer;
    QCOMPARE(feed(buffer, reads), results);
    if (results.last() != "-")
        QVERIFY(buffer.isEmpty());
}

void TestLineGatherer::keepsAPartialLineUntilItsLineEnd()
{
    QByteArray buffer;
    QCOMPARE(gatherStatusLine(buffer, "600:1").kind, GatheredLine::Waiting);
    QCOMPARE(buffer, QByteArray("600:1"));
    QCOMPARE(gatherStatusLine(buffer, "first\nsec").kind, GatheredLine::Waiting);
    QCOMPARE(buffer, QByteArray("600:1first\nsec"));
}

void TestLineGatherer::throwsAwayARunWithoutLineEndPastTheBound()
{
    QByteArray buffer;
    const QByteArray run(MaxPendingBytes / 2, 'x');
    QCOMPARE(feed(buffer, {run, run}), (QStringList{"-", "-"}));
    QCOMPARE(buffer.size(), MaxPendingBytes);

    QCOMPARE(feed(buffer, {"y"}), QStringList{"!"});
    QVERIFY(buffer.isEmpty());

    QCOMPARE(feed(buffer, {"600:1", ":2.107\r\n"}), (QStringList{"-", "600:1:2.107"}));
}

void TestLineGatherer::readsALongLineThatEndsInOneRead()
{
    QByteArray buffer;
    const QByteArray longLine = QByteArray(MaxPendingBytes * 2, 'x') + '\n';
    const GatheredLine gathered = gatherStatusLine(buffer, longLine);
    QCOMPARE(gathered.kind, GatheredLine::Line);
    QCOMPARE(gathered.line.size(), MaxPendingBytes * 2);
    QVERIFY(buffer.isEmpty());
}

void TestLineGatherer::keepsEveryByteOfTheLine()
{
    QByteArray binary;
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
    QCOMPARE(gathered.line.toLatin1(), binary);
    QVERIFY(gathered.line.contains(QChar(0xFF)));
}

QTEST_APPLESS_MAIN(TestLineGatherer)
#include "test_line_gatherer.moc"
