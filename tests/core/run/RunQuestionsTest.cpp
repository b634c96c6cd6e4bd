// The questions a run asks while it goes on.
#include "core/run/RunQuestions.h"
#include "core/convert/OutputNaming.h"
#include "core/scenarios/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace rb;
using namespace rb::run;

namespace {

// Answers from a list, and does what it is told while a question shows.
class WhileAsked : public PromptService {
public:
    // meanwhile runs inside ask, while the question is open, so a test can call into RunQuestions
    // as events would arrive during the prompt.
    std::function<void()> meanwhile;
    QStringList asked;
    PromptAnswer answer = PromptAnswer::Yes;
    PromptAnswer ask(const QString& text, const QString&, PromptButtons) override {
        asked << text;
        if (meanwhile) meanwhile();
        return answer;
    }
};

struct Questions : ::testing::Test {
    std::shared_ptr<WhileAsked> prompt = std::make_shared<WhileAsked>();
    QStringList ran;
    // The poster given to RunQuestions queues callables here instead of running them, and runLater
    // plays the part of the event loop taking them.
    std::vector<std::function<void()>> later; // what the run's event loop would take next
    RunQuestions questions{[this](std::function<void()> next) { later.push_back(std::move(next)); }};

    void SetUp() override { SetPromptService(prompt); }
    void TearDown() override { SetPromptService(nullptr); }
    void runLater() {
        // std::exchange empties `later` before the loop, so anything posted while running goes
        // into a fresh list, not the one being walked.
        for (auto& next : std::exchange(later, {}))
            next();
    }
};

} // namespace

TEST_F(Questions, OneOverwriteQuestionAtATimeAndWhatCameMeanwhileFollowsInOrder) {
    prompt->answer = PromptAnswer::No;
    // Work handed to afterAnswer while the question is open is not run by askOverwrite itself; it
    // is posted after the answer, in the order given.
    prompt->meanwhile = [this] {
        EXPECT_TRUE(questions.asking());
        questions.afterAnswer([this] { ran << "second step"; });
        questions.afterAnswer([this] { ran << "third step"; });
    };
    EXPECT_EQ(questions.askOverwrite("/out/a.avi"), PromptAnswer::No);
    EXPECT_EQ(prompt->asked, QStringList{OverwriteQuestion("/out/a.avi")});
    EXPECT_FALSE(questions.asking());
    EXPECT_TRUE(ran.isEmpty()); // not from inside the answer: from the event loop
    runLater();
    EXPECT_EQ(ran, (QStringList{"second step", "third step"}));

    // A policy answers in the prompt's place.
    questions.setOverwritePolicy(
        [](const QString& path) { return path.endsWith(".mp3") ? PromptAnswer::Yes : PromptAnswer::Cancel; });
    EXPECT_EQ(questions.askOverwrite("/out/b.mp3"), PromptAnswer::Yes);
    EXPECT_EQ(questions.askOverwrite("/out/b.avi"), PromptAnswer::Cancel);
    EXPECT_EQ(prompt->asked.size(), 1);
}

// Both dropWaiting and runEnded discard what afterAnswer held, so the next askOverwrite posts
// nothing.
TEST_F(Questions, WhatWaitsIsDroppedWhenTheRunStartsOrEnds) {
    for (const bool ended : {false, true}) {
        questions.afterAnswer([this] { ran << "waiting"; });
        if (ended)
            questions.runEnded();
        else
            questions.dropWaiting();
        questions.askOverwrite("/out/a.avi");
        EXPECT_TRUE(later.empty()) << (ended ? "run ended" : "run started");
    }
}

// askAbort is true only for Yes, and only when runEnded was not called while the prompt was open.
// abortOpen holds just during the question.
TEST_F(Questions, AbortIsYesUnlessTheRunEndedWhileItWasAsked) {
    const struct {
        const char* name;
        PromptAnswer answer;
        bool runEnds;
        bool abort;
    } cases[] = {
        {"Yes", PromptAnswer::Yes, false, true},
        {"No", PromptAnswer::No, false, false},
        {"Yes after the run ended by itself", PromptAnswer::Yes, true, false},
    };
    for (const auto& c : cases) {
        prompt->asked.clear();
        prompt->answer = c.answer;
        prompt->meanwhile = [&] {
            EXPECT_TRUE(questions.abortOpen()) << c.name;
            if (c.runEnds) questions.runEnded();
        };
        EXPECT_EQ(questions.askAbort(), c.abort) << c.name;
        EXPECT_FALSE(questions.abortOpen()) << c.name;
        // The question text is fixed, ending in 33 spaces.
        EXPECT_EQ(prompt->asked, QStringList{"Abort operation?" + QString(33, ' ')}) << c.name;
    }
}
