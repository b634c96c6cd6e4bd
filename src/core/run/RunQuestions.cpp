#include "RunQuestions.h"

#include "core/convert/OutputNaming.h"

#include <utility>

namespace rb::run {

RunQuestions::RunQuestions(Later later) : m_later(std::move(later)) {}

PromptAnswer RunQuestions::askOverwrite(const QString& path) {
    m_asking = true;
    const PromptAnswer a =
        m_overwrite ? m_overwrite(path) : Ask(OverwriteQuestion(path), PromptButtons::YesNoCancel);
    m_asking = false;
    // What came up while the question was open goes on now, in the order it came.
    for (auto& waiting : std::exchange(m_waiting, {}))
        m_later(std::move(waiting));
    return a;
}

bool RunQuestions::askAbort() {
    // The run goes on while the question shows; should it end meanwhile, the question is
    // taken back (runEnded), for there is nothing left that Yes could stop.
    PromptWithdrawal question;
    m_abortQuestion = &question;
    const PromptAnswer answer = Ask(QStringLiteral("Abort operation?") + QString(33, QLatin1Char(' ')),
                                    PromptButtons::YesNo, question);
    m_abortQuestion = nullptr;
    return answer == PromptAnswer::Yes && !question.withdrawn();
}

void RunQuestions::runEnded() {
    m_waiting.clear();
    if (m_abortQuestion) m_abortQuestion->withdraw();
}

} // namespace rb::run
