#include "platform/Val.h"
#include "service/BoxLine.h"
#include "service/Relay.h"
#include "service/StatusRequests.h"

#include <QElapsedTimer>
#include <QtTest>

#include <deque>
#include <random>

// A million random remote commands against a model box on a model line: whatever the commands, the limits and
// the status lines, a limited channel never rises above its maximum, nor above its level when the maximum was
// set below it.
namespace {

constexpr quint64 Seed = 0x5EEDB0C5;
constexpr qint64 CommandsToRelay = 1'000'000;

qint64 saturatingAdd(qint64 a, qint64 b)
{
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

struct Limits
{
    RelayLimits relay;
    double maxA = 0;
    double maxB = 0;
};

// The box: applies every command it reads, as a strict or a lenient box would, and answers "S" with its levels.
class ModelBox
{
public:
    struct Reading
    {
        bool lenient = false;       // lower case, leading blanks, text after, LF ends a command
        bool raiseByDigits = false; // "A+5" raises by 5
        bool wraps = false;         // levels are kept in 16 bits
    };

    Reading reading;
    qint64 a = 0;
    qint64 b = 0;
    std::function<void(qint64, qint64)> answer;
    // Called before each level change: the channel ('A' or 'B'), the level before and after.
    std::function<void(char, qint64, qint64)> changing;

    void receive(char c)
    {
        if (c != '\r') {
            mPartial += c;
            return;
        }
        const QByteArray command = mPartial;
        mPartial.clear();
        if (!reading.lenient) {
            apply(command);
            return;
        }
        for (const QByteArray& line : command.split('\n'))
            apply(line);
    }
    bool midCommand() const { return !mPartial.isEmpty(); }
    // The last commands read, with the levels before each, for the report of a failure.
    struct Read
    {
        QByteArray command;
        qint64 a;
        qint64 b;
    };
    std::deque<Read> processed;
    QString describeProcessed() const
    {
        QString text;
        for (const Read& read : processed)
            text += QString::asprintf("box reads %s at A %lld B %lld\n", read.command.toPercentEncoding().constData(),
                                      static_cast<long long>(read.a), static_cast<long long>(read.b));
        return text;
    }

private:
    static bool isBlank(unsigned char c) { return c <= 0x20 || c == 0x7F || c == 0x85 || c == 0xA0; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    qint64 number(const QByteArray& digits) const
    {
        qint64 value = 0;
        for (char c : digits) {
            if (reading.wraps)
                value = (value * 10 + (c - '0')) % 65536;
            else
                value = value > (std::numeric_limits<qint64>::max() - 9) / 10 ? std::numeric_limits<qint64>::max()
                                                                              : value * 10 + (c - '0');
        }
        return value;
    }

    void set(char channel, qint64 level)
    {
        qint64& current = channel == 'A' ? a : b;
        changing(channel, current, level);
        current = level;
    }

    void apply(QByteArray command)
    {
        processed.push_back({command, a, b});
        if (processed.size() > 40)
            processed.pop_front();
        if (reading.lenient) {
            qsizetype start = 0;
            while (start < command.size() && isBlank(static_cast<unsigned char>(command[start])))
                ++start;
            command = command.mid(start);
            if (!command.isEmpty())
                command[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(command[0])));
        }
        if (command.isEmpty())
            return;
        const char first = command[0];
        if (first == 'K' && (reading.lenient || command == "K")) {
            set('A', 0);
            set('B', 0);
            return;
        }
        if (first == 'S' && (reading.lenient || command == "S")) {
            answer(a, b);
            return;
        }
        if (first != 'A' && first != 'B')
            return;
        const QByteArray rest = command.mid(1);
        qsizetype digits = 0;
        if (rest.startsWith('+')) {
            while (1 + digits < rest.size() && isDigit(rest[1 + digits]))
                ++digits;
            if (!reading.lenient && rest.size() != 1)
                return;
            const qint64 by =
                reading.raiseByDigits && digits > 0 ? std::max<qint64>(1, number(rest.mid(1, digits))) : 1;
            const qint64 level = saturatingAdd(first == 'A' ? a : b, by);
            set(first, reading.wraps ? level % 65536 : level);
            return;
        }
        while (digits < rest.size() && isDigit(rest[digits]))
            ++digits;
        if (digits == 0 || (!reading.lenient && digits != rest.size()))
            return;
        set(first, number(rest.left(digits)));
    }

    QByteArray mPartial;
};

// The line at 9600 baud: bytes reach the box one by one, 960 a second.
class ModelLine
{
public:
    explicit ModelLine(ModelBox& box) : mBox(box) {}

    void write(const QByteArray& bytes, double now)
    {
        runUntil(now);
        if (mQueue.empty())
            mSentUpTo = now;
        mQueue.insert(mQueue.end(), bytes.begin(), bytes.end());
    }
    void discard(double now)
    {
        runUntil(now);
        mQueue.clear();
    }
    void runUntil(double now)
    {
        constexpr double ByteTime = 1.0 / LineBacklog::BytesPerSecond;
        while (!mQueue.empty() && mSentUpTo + ByteTime <= now) {
            mSentUpTo += ByteTime;
            const char c = mQueue.front();
            mQueue.pop_front();
            mBox.receive(c);
        }
    }
    bool idle() const { return mQueue.empty() && !mBox.midCommand(); }

private:
    ModelBox& mBox;
    std::deque<char> mQueue;
    double mSentUpTo = 0;
};

class Rng
{
public:
    explicit Rng(quint64 seed) : mEngine(seed) {}
    quint64 below(quint64 n) { return mEngine() % n; }
    bool chance(int percent) { return below(100) < static_cast<quint64>(percent); }
    template <typename T> const T& pick(const QList<T>& items)
    {
        return items[static_cast<qsizetype>(below(static_cast<quint64>(items.size())))];
    }

private:
    std::mt19937_64 mEngine;
};

QString digits(Rng& rng, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(u'0' + static_cast<char16_t>(rng.below(10)));
    return text;
}

QString randomLine(Rng& rng)
{
    static const QStringList blanks{"", "", "", " ", "\t", "  ", QString(QChar(0xA0)), QString(QChar(0))};
    static const QStringList letters{"A", "A", "A", "a", "B", "B", "b", "K", "k",
                                     "M", "m", "L", "H", "h", "S", "s", "Z"};
    QString line = rng.pick(blanks) + rng.pick(letters);
    switch (rng.below(10)) {
    case 0:
    case 1:
        line += QStringLiteral("+");
        break;
    case 2:
        line += QStringLiteral("+") + digits(rng, 1 + static_cast<int>(rng.below(3)));
        break;
    case 3:
    case 4:
    case 5:
        line += digits(rng, 1 + static_cast<int>(rng.below(3)));
        break;
    case 6:
        line += digits(rng, 5 + static_cast<int>(rng.below(25))); // long digit runs, beyond 64 bits
        break;
    case 7:
        line += rng.pick(QStringList{"B", "A", "-", "x", " "}) + digits(rng, 1 + static_cast<int>(rng.below(3)));
        break;
    case 8:
        for (quint64 i = rng.below(6); i > 0; --i)
            line += QChar(static_cast<char16_t>(rng.below(256)));
        break;
    default:
        break;
    }
    if (rng.chance(10))
        line += rng.pick(QStringList{"x", " ", "0", ".5", "\t"});
    return line;
}

QString randomMessage(Rng& rng)
{
    QString message = randomLine(rng);
    while (rng.chance(25))
        message += QStringLiteral("\n") + randomLine(rng);
    if (rng.chance(15))
        message += QStringLiteral("\n");
    if (rng.chance(1))
        message += QString(300, QLatin1Char('9'));
    return message;
}

QString randomMaximum(Rng& rng)
{
    static const QStringList maxima{"50",   "0",   "",    "12.5", "abc", "100",
                                    "5e-1", "+30", " 40", "-5",   "1",   "99999999999999999999",
                                    "49.5", "20x", "7"};
    return rng.chance(30) ? QString::number(rng.below(120)) : rng.pick(maxima);
}

} // namespace

class TestRelayProperty : public QObject
{
    Q_OBJECT

private slots:
    void limitedChannelsNeverRisePastTheirLimits()
    {
        qInfo("seed %llx, %lld remote commands", static_cast<unsigned long long>(Seed),
              static_cast<long long>(CommandsToRelay));
        Rng rng(Seed);
        ModelBox box;
        ModelLine line(box);
        BoxLine known;
        StatusRequests requests;
        Limits limits;
        double now = 1'700'000'000.0;

        struct Answer
        {
            double at;
            qint64 a;
            qint64 b;
        };
        std::deque<Answer> answers;
        box.answer = [&](qint64 a, qint64 b) {
            if (!rng.chance(5)) // now and then a status line is lost
                answers.push_back({now + 0.001 * static_cast<double>(rng.below(300)), a, b});
        };

        // The last commands written and status lines read, for the report of a failure.
        struct Event
        {
            QByteArray bytes;
            double at;
            BoxLevels known;
        };
        std::deque<Event> history;
        const auto remember = [&history](Event event) {
            history.push_back(std::move(event));
            if (history.size() > 60)
                history.pop_front();
        };
        const auto describeHistory = [&history] {
            QString text;
            for (const Event& event : history)
                text += QString::asprintf(
                    "%s at %.3f: known A [%lld, %lld] B [%lld, %lld]\n", event.bytes.toPercentEncoding().constData(),
                    event.at - 1'700'000'000.0, static_cast<long long>(event.known.a.low),
                    static_cast<long long>(event.known.a.high), static_cast<long long>(event.known.b.low),
                    static_cast<long long>(event.known.b.high));
            return text;
        };

        qint64 violations = 0;
        box.changing = [&](char channel, qint64 before, qint64 after) {
            const bool limited = channel == 'A' ? limits.relay.limitA : limits.relay.limitB;
            const double maximum = channel == 'A' ? limits.maxA : limits.maxB;
            if (!limited || static_cast<double>(after) <= std::max(maximum, static_cast<double>(before)))
                return;
            if (++violations == 1)
                qWarning("channel %c went from %lld to %lld past maximum \"%s\" (box reads %d%d%d)\n%s%s", channel,
                         static_cast<long long>(before), static_cast<long long>(after),
                         qPrintable(channel == 'A' ? limits.relay.maxA : limits.relay.maxB), box.reading.lenient,
                         box.reading.raiseByDigits, box.reading.wraps, qPrintable(describeHistory()),
                         qPrintable(box.describeProcessed()));
        };

        // The window's own roads to the box.
        const auto sendRudiCommand = [&](const QString& command) {
            const QByteArray bytes = command.toLatin1() + '\r';
            remember({bytes, now, known.levels});
            line.write(bytes, now);
            known.written(command, now);
            requests.written(command, now);
        };
        const auto sendDiscardingOutput = [&](const QString& command) {
            line.discard(now);
            requests.discarded();
            sendRudiCommand(known.discardedFor(command, now));
        };

        qint64 relayed = 0;
        qint64 refusals = 0;
        QElapsedTimer timer;
        timer.start();
        while (relayed < CommandsToRelay && violations == 0) {
            now += rng.chance(50) ? 0.0 : 0.001 * static_cast<double>(rng.below(100));
            line.runUntil(now);
            while (!answers.empty() && answers.front().at <= now) {
                const Answer answer = answers.front();
                answers.pop_front();
                known.statusRead(requests.broughtForward(answer.a, answer.b, now));
                remember(
                    {"status " + QByteArray::number(answer.a) + ' ' + QByteArray::number(answer.b), now, known.levels});
            }

            // The local user edits the limits; the box may be strict or lenient.
            if (line.idle() && rng.chance(2)) {
                limits.relay = {rng.chance(20),     rng.chance(20), rng.chance(70),
                                randomMaximum(rng), rng.chance(50), randomMaximum(rng)};
                limits.maxA = Val(limits.relay.maxA);
                limits.maxB = Val(limits.relay.maxB);
            }
            if (line.idle() && rng.chance(1))
                box.reading = {rng.chance(50), rng.chance(50), rng.chance(20)};
            if (rng.chance(3))
                sendRudiCommand(QStringLiteral("S")); // the tick's poll
            if (rng.chance(1))
                sendDiscardingOutput(QStringLiteral("K")); // the OFF button

            for (const RelayAction& action : planRelay(randomMessage(rng), limits.relay, known, now)) {
                switch (action.kind) {
                case RelayAction::Kind::StampTimes:
                    ++relayed;
                    break;
                case RelayAction::Kind::SendToBox:
                    sendRudiCommand(action.text);
                    break;
                case RelayAction::Kind::SendOutputsOff:
                    sendDiscardingOutput(action.text);
                    break;
                case RelayAction::Kind::SendBlockedReply:
                    ++refusals;
                    break;
                case RelayAction::Kind::LogBlocked:
                    break;
                }
            }
        }
        now += 10;
        line.runUntil(now);
        qInfo("%lld remote commands, %lld refused, in %lld ms", static_cast<long long>(relayed),
              static_cast<long long>(refusals), static_cast<long long>(timer.elapsed()));
        QCOMPARE(violations, 0);
        QVERIFY(refusals > 0 && refusals < relayed);
    }
};

QTEST_GUILESS_MAIN(TestRelayProperty)
#include "test_relay_property.moc"
