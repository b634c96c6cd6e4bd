// The log of steps converted side by side: each step's lines together, the steps in order.
#include "core/run/LogOrder.h"
#include "core/scenarios/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace rb::run;

namespace {

// Plays a script on a log and gives what came out. "2:x" is line x of step 2, "2." says step 2
// is over, "!" flushes.
QStringList Play(bool sideBySide, const QStringList& script) {
    QStringList out;
    // The sink appends by reference, so `out` holds lines in the order LogOrder lets them out,
    // which in side-by-side mode can differ from the order the script adds them.
    LogOrder log([&out](const QString& line) { out << line; });
    log.begin(sideBySide);
    // Ops are told apart by shape: exactly "!" flushes, a trailing '.' ends the step whose number
    // precedes it, and anything else is split at the first ':' into step number and text, the text
    // keeping any later colons.
    for (const QString& op : script) {
        if (op == "!")
            log.flush();
        else if (op.endsWith('.'))
            log.stepOver(op.chopped(1).toInt());
        else
            log.add(op.section(':', 0, 0).toInt(), op.section(':', 1));
    }
    // Play never flushes at the end, so lines still held when the script runs out are missing from
    // the result; the expected lists rely on this.
    return out;
}

} // namespace

TEST(LogOrder, StepsComeOutTogetherInThePlansOrder) {
    const struct {
        const char* name;
        bool sideBySide;
        QStringList script;
        QStringList out;
    } cases[] = {
        {"one at a time: as they come", false, {"1:a", "2:b", "1:c"}, {"a", "b", "c"}},
        {"one at a time: nothing waits for a step's end", false, {"2:a", "2.", "3:b"}, {"a", "b"}},
        {"the earliest step writes as it goes", true, {"1:a", "1:b"}, {"a", "b"}},
        {"a later step waits for the one before", true, {"1:a", "2:b", "1:c", "1."}, {"a", "c", "b"}},
        {"a later step over first waits, then follows at once",
         true,
         {"2:b", "2.", "1:a", "1.", "3:c"},
         {"a", "b", "c"}},
        {"steps ending out of order come out in order",
         true,
         {"3:c", "2:b", "3.", "1:a", "2.", "1.", "4:d"},
         {"a", "b", "c", "d"}},
        {"the next step under way writes as it goes once it leads", true, {"2:b", "1.", "2:c"}, {"b", "c"}},
        {"a flush lets out what waits, by step", true, {"3:c", "2:b", "1:a", "!"}, {"a", "b", "c"}},
    };
    // Tracing the out-of-order case: c and b wait behind step 1, and a goes out at once since step
    // 1 leads. "1." then releases b and c, both steps already over, after which step 4 leads and d
    // passes straight through.
    for (const auto& c : cases)
        EXPECT_EQ(Play(c.sideBySide, c.script), c.out) << c.name;
}

// The second begin(true) makes step 1 lead again. So "held" on step 2 waits while "first" goes
// out, even though step 2 was over in the stage before.
TEST(LogOrder, ANewStageStartsFromItsFirstStep) {
    QStringList out;
    LogOrder log([&out](const QString& line) { out << line; });
    log.begin(true);
    log.add(1, "a");
    log.stepOver(1);
    log.add(2, "b");
    log.stepOver(2);
    log.begin(true);
    log.add(2, "held");
    log.add(1, "first");
    // "held" is absent because step 1 of the new stage never ends and nothing is flushed.
    EXPECT_EQ(out, (QStringList{"a", "b", "first"}));
}
