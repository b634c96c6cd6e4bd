// What a conversion tells its owner: the first failure only, each warning once, and every
// event on the thread that started the conversion.
#include "media/convert/ConvertReporter.h"
#include "media/convert/ConvertErrors.h"

#include <gtest/gtest.h>
#include <thread>

using namespace rb::media;

namespace {

// Collects each error event a reporter gives, together with the id of the thread it came on, so a
// test can check both what was told and on which thread. The handler below captures this, so a
// copied or moved Told would leave the copy's handler writing into the original.
struct Told {
    std::vector<std::pair<int, std::string>> errors;
    std::vector<std::thread::id> threads;
    ConvertEvents events;

    Told() {
        events.error = [this](int code, const std::string& text) {
            errors.emplace_back(code, text);
            threads.push_back(std::this_thread::get_id());
        };
    }
};

TEST(ConvertReporter, TellsTheFirstFailureAndEachWarningOnce) {
    ConvertSettings s;
    Told told;
    std::atomic<bool> abort = false;
    ConvertReporter report(s, told.events, abort);
    std::string note = "The audio bitrate is changed.";
    // Warn takes the note: once told, the string is empty. Telling the same text again and then
    // the empty string both stay silent, so the warning shows up once in expected, with the code
    // kAdjusted.
    report.Warn(note);
    EXPECT_TRUE(note.empty());
    note = "The audio bitrate is changed.";
    report.Warn(note); // said before
    report.Warn(note); // empty
    // Fail returns false each time. Only the first failure is told; the second leaves errors as it
    // was.
    EXPECT_FALSE(report.Fail(kEncodeFailed, "first"));
    EXPECT_TRUE(report.Failed());
    EXPECT_FALSE(report.Fail(kDecodeFailed, "second"));
    const std::vector<std::pair<int, std::string>> expected{{kAdjusted, "The audio bitrate is changed."},
                                                            {kEncodeFailed, "first"}};
    EXPECT_EQ(told.errors, expected);

    Told afterAbort;
    ConvertReporter aborted(s, afterAbort.events, abort);
    // The flag is set after this reporter is made, so Fail has to see it at the time of the call.
    // The failure still makes Failed true, but nothing is told.
    abort = true;
    EXPECT_FALSE(aborted.Fail(kEncodeFailed, "after the abort"));
    EXPECT_TRUE(aborted.Failed());
    EXPECT_TRUE(afterAbort.errors.empty()); // an abort is no failure to tell
}

TEST(ConvertReporter, AFailureOnAStagesThreadWaitsForTheStagesToEnd) {
    ConvertSettings s;
    Told told;
    const std::atomic<bool> abort = false;
    ConvertReporter report(s, told.events, abort);
    // A Fail on another thread is held back rather than told, so errors stays empty until
    // GivePending runs on this thread. GivePending then hands over only the first failure, and the
    // second call gives nothing more.
    std::thread stage([&] {
        report.Fail(kEncodeFailed, "from a stage");
        report.Fail(kDecodeFailed, "and another");
    });
    stage.join();
    EXPECT_TRUE(report.Failed());
    EXPECT_TRUE(told.errors.empty());
    report.GivePending();
    report.GivePending(); // once
    ASSERT_EQ(told.errors.size(), 1u);
    EXPECT_EQ(told.errors[0], std::make_pair(int(kEncodeFailed), std::string("from a stage")));
    EXPECT_EQ(told.threads[0], std::this_thread::get_id());
}

TEST(ConvertReporter, ProgressAtMostFourTimesASecondAndAlwaysAtTheEnd) {
    ConvertSettings s;
    ConvertEvents events;
    std::vector<int> percents;
    events.progress = [&](int percent, int, double) { percents.push_back(percent); };
    const std::atomic<bool> abort = false;
    ConvertReporter report(s, events, abort);
    // The first call gives 1 of 10, that is 10%. The second comes too soon after it and is
    // dropped. The last call has true as its first argument and is always given: 10 of 10 is 100%.
    report.Progress(false, 1, 10, 0, false);
    report.Progress(false, 2, 10, 0, false); // too soon after the last
    report.Progress(true, 10, 10, 0, false);
    EXPECT_EQ(percents, (std::vector<int>{10, 100}));
}

} // namespace
