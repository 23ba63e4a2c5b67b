// Feeds arbitrary service reads through everything a read goes through (framing, the status-message test and
// its code, the relay of remote commands) to a model box on a model serial line, with the local limits, the box's
// way of reading commands, time, status lines, polls and the OFF button chosen by the input too. Aborts when a
// limited channel of the box rises above its maximum (or above its level, when the maximum was set below it), or
// when a read is framed other than it must be.

#include "fixtures/RelayModel.h"
#include "service/ServiceMessage.h"
#include "service/StatusTable.h"

#include <QByteArray>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

using namespace relaymodel;

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The framing written out on std::string: every line end to LF, then from the first ";" on.
std::string framed(std::string read)
{
    std::string message;
    for (size_t i = 0; i < read.size(); ++i) {
        if (read[i] == '\r') {
            message += '\n';
            if (i + 1 < read.size() && read[i + 1] == '\n')
                ++i;
            continue;
        }
        message += read[i];
    }
    const size_t semicolon = message.find(';');
    return semicolon == std::string::npos ? message : message.substr(semicolon);
}

// A status message's steps: logged first, a message box only ever last, and the status request to the box
// carried out on the model like any other command.
void dispatchStatus(RelayRig& rig, bool& linked, const QString& message)
{
    const QList<StatusStep> steps = statusSteps(message, {linked, QStringLiteral("now")});
    require(!steps.isEmpty() && steps.first().kind == StatusStep::Kind::LogReceived, "a status message is logged");
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps[i].kind == StatusStep::Kind::ShowMessageBox)
            require(i == steps.size() - 1, "a message box comes after every other step");
        if (steps[i].kind == StatusStep::Kind::SetLinked)
            linked = steps[i].flag;
        if (steps[i].kind == StatusStep::Kind::RequestBoxStatus)
            rig.sendRudiCommand(QStringLiteral("S"));
    }
}

void serviceRead(RelayRig& rig, bool& linked, const std::string& bytes)
{
    const QByteArray read(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QString message = frameServiceRead(read);
    const std::string expected = framed(bytes);
    require(message == QString::fromLatin1(expected.data(), static_cast<qsizetype>(expected.size())),
            "a read is framed into its message");
    if (isStatusMessage(message)) {
        require(message.startsWith(QLatin1Char(';')), "a status message begins with a semicolon");
        require(statusCodeOf(message) == message.mid(1, 3), "the code is the three characters after it");
        dispatchStatus(rig, linked, message);
        return;
    }
    require(!message.contains(QLatin1Char(';')), "a remote command holds no semicolon");
    const RelayRig::Counts counts = rig.relay(message);
    require(counts.commands == remoteCommandsIn(message).size(), "every line of a message is a remote command");
    require(counts.refusals <= counts.commands, "at most one refusal a command");
}

// A read made of a few commands in the forms that matter to the limits, so that short inputs reach deep states.
std::string commandRead(FuzzedDataProvider& input)
{
    static const char* const forms[] = {"A+", "B+", "A50",  "A49",   "A51", "B20",  "B21",  "A0",     "K",
                                        "k",  " K", "S",    "s",     "A+5", "a+",   " A60", "A99999", "AB70",
                                        "A-", "M1", "A+\n", "A40\n", "Kx",  "\tb9", "A050", "A40000"};
    std::string read;
    const int count = input.ConsumeIntegralInRange<int>(1, 4);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            read += '\n';
        read += forms[input.ConsumeIntegralInRange<size_t>(0, std::size(forms) - 1)];
    }
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    RelayRig rig;
    bool linked = false;
    rig.answerLost = [&input] { return input.ConsumeIntegralInRange<int>(0, 15) == 0; };
    rig.answerDelay = [&input] { return 0.001 * input.ConsumeIntegralInRange<int>(0, 400); };

    // The box's levels known from a first status line, and the limits on, as in use; the input may change both.
    rig.sendRudiCommand(QStringLiteral("S"));
    rig.advance(1);
    rig.setLimits({false, false, true, QStringLiteral("50"), true, QStringLiteral("20")});

    while (input.remaining_bytes() > 0 && rig.violations == 0) {
        switch (input.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
        case 1:
            serviceRead(rig, linked, input.ConsumeRandomLengthString(400));
            break;
        case 2:
        case 3:
            serviceRead(rig, linked, commandRead(input));
            break;
        case 4:
            rig.advance(0.001 * input.ConsumeIntegralInRange<int>(0, 1500));
            break;
        case 5: {
            RelayLimits limits;
            limits.blockProgram = input.ConsumeBool();
            limits.blockPower = input.ConsumeBool();
            limits.limitA = input.ConsumeBool();
            limits.maxA = QString::fromStdString(input.ConsumeRandomLengthString(24));
            limits.limitB = input.ConsumeBool();
            limits.maxB = QString::fromStdString(input.ConsumeRandomLengthString(24));
            rig.setLimits(limits);
            break;
        }
        case 6:
            rig.setReading({input.ConsumeBool(), input.ConsumeBool(), input.ConsumeBool()});
            break;
        case 7:
            rig.sendRudiCommand(QStringLiteral("S")); // the tick's poll
            break;
        case 8:
            rig.sendDiscardingOutput(QStringLiteral("K")); // the OFF button
            break;
        default:
            rig.advance(30); // long enough for every open status request to be answered or lost
            break;
        }
    }
    rig.advance(30);
    if (rig.violations > 0) {
        std::fprintf(stderr, "%s", qPrintable(rig.firstViolation));
        require(false, "a limited channel rose past its limit");
    }
    return 0;
}
