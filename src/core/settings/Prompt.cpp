/*
 * Holds the process-wide prompt service behind a function-local shared pointer, falls back to an
 * answer-at-once default when none or null is installed, and routes MsgBox and both Ask forms
 * through it with the product title.
 */
#include "Prompt.h"

#include "Identity.h"

namespace rb {

namespace {
class DefaultPrompt : public PromptService {
public:
    PromptAnswer ask(const QString&, const QString&, PromptButtons buttons) override {
        // OK-style button sets answer Ok and the yes/no sets answer Yes, so no caller waits for a
        // window.
        return buttons == PromptButtons::Ok || buttons == PromptButtons::OkCancel ? PromptAnswer::Ok : PromptAnswer::Yes;
    }
};

std::shared_ptr<PromptService>& current() {
    static std::shared_ptr<PromptService> service = std::make_shared<DefaultPrompt>();
    return service;
}
} // namespace

PromptService& Prompt() { return *current(); }

void SetPromptService(std::shared_ptr<PromptService> service) {
    // A null service puts the default back, so Prompt() always has an object to dereference.
    current() = service ? std::move(service) : std::make_shared<DefaultPrompt>();
}

void MsgBox(const QString& text) { Prompt().ask(text, ProductTitle, PromptButtons::Ok); }

PromptAnswer Ask(const QString& text, PromptButtons buttons) { return Prompt().ask(text, ProductTitle, buttons); }

PromptAnswer Ask(const QString& text, PromptButtons buttons, PromptWithdrawal& withdrawal) {
    return Prompt().askWithdrawable(text, ProductTitle, buttons, withdrawal);
}

PromptAnswer PromptService::ClosedAnswer(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    default:
        return PromptAnswer::Cancel;
    }
}

PromptAnswer ScriptedPrompt::ask(const QString& text, const QString& title, PromptButtons buttons) {
    asked << text;
    titles << title;
    // Text and title are recorded before answering, so tests see every question even once the
    // queue runs dry.
    if (!m_answers.empty()) {
        const PromptAnswer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    return buttons == PromptButtons::Ok || buttons == PromptButtons::OkCancel ? PromptAnswer::Ok : PromptAnswer::Yes;
}

} // namespace rb
