// Runs the relay against one member of the box family, on a model serial line, with every choice taken from the
// input: its first bytes choose the box, the adapter's delay and the limits, the rest the steps (remote messages,
// status messages, limit edits, time passing, polls, the OFF button, knob turns, reconnections) and every delay
// of the box and of the line. The box's status lines go through the real line gatherer and parser. Aborts, with
// the run's trace, when a ticked channel rises past its maximum, a ceiling falls below the box's level, an
// outputs-off command does not reach the box at once, or a remote command reaches it while nobody is linked.

#include "fixtures/RelayModelDriver.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace relaymodel;

constexpr int MostSteps = 100'000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteSource source(data, size);
    const BoxKind kind = static_cast<BoxKind>(source.below(BoxKindCount));
    RunCounts counts;
    const QString failure = runSequence(source, kind, MostSteps, counts);
    if (failure.isEmpty())
        return 0;
    ByteSource again(data, size);
    again.below(BoxKindCount);
    QString trace;
    runSequence(again, kind, MostSteps, counts, true, &trace);
    std::fprintf(stderr, "%s box:\n%s%s\n", boxKindName(kind), qPrintable(trace), qPrintable(failure));
    std::abort();
}
