#pragma once
// The questions a run asks while it goes on: whether an output may replace a file at its name,
// one such question at a time (what comes up meanwhile waits for the answer), and "Abort
// operation?", which is taken back should the run end by itself while it shows.
#include "core/settings/Prompt.h"

#include <QString>
#include <functional>
#include <vector>

namespace rb::run {

class RunQuestions {
public:
    using Later = std::function<void(std::function<void()> next)>;
    // `later` runs what waited for an answer from the event loop, once the answer is in.
    explicit RunQuestions(Later later);

    // Who answers the overwrite question (Yes, No or Cancel); the prompt service by default.
    void setOverwritePolicy(std::function<PromptAnswer(const QString& path)> policy) {
        m_overwrite = std::move(policy);
    }
    // An overwrite question is open: what comes up now waits for its answer (afterAnswer).
    bool asking() const { return m_asking; }
    void afterAnswer(std::function<void()> next) { m_waiting.push_back(std::move(next)); }
    PromptAnswer askOverwrite(const QString& path);

    bool abortOpen() const { return m_abortQuestion != nullptr; }
    // True on Yes, unless the question was taken back meanwhile.
    bool askAbort();

    // Nothing waits for an answer any more (a run starts).
    void dropWaiting() { m_waiting.clear(); }
    // The run is over: nothing waits, and an open abort question is taken back.
    void runEnded();

private:
    Later m_later;
    std::function<PromptAnswer(const QString&)> m_overwrite;
    bool m_asking = false;
    std::vector<std::function<void()>> m_waiting;
    PromptWithdrawal* m_abortQuestion = nullptr; // while it is open
};

} // namespace rb::run
