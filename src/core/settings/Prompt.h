#pragma once
// Every message box goes through one prompt service: the windows show it with QMessageBox,
// the command line asks on the terminal, and tests answer from a script.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

namespace rb {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

// A question its asker may take back while it waits for the answer, because what it asks
// about is over: "Abort operation?" once the run has ended by itself. A question taken back
// closes and answers as though closed without an answer (Cancel, or No where there is none).
class PromptWithdrawal {
public:
    void withdraw() {
        m_withdrawn = true;
        if (m_close) m_close();
    }
    bool withdrawn() const { return m_withdrawn; }
    // Set by the service for as long as the question shows: closes it.
    void setCloser(std::function<void()> close) { m_close = std::move(close); }

private:
    bool m_withdrawn = false;
    std::function<void()> m_close;
};

class PromptService {
public:
    virtual ~PromptService() = default;
    // Texts are shown exactly as passed, trailing blanks included.
    virtual PromptAnswer ask(const QString& text, const QString& title, PromptButtons buttons) = 0;
    // The same for a question that may be taken back. A service that answers at once (a
    // script, the terminal) has nothing to close and asks as ask() does.
    virtual PromptAnswer askWithdrawable(const QString& text, const QString& title, PromptButtons buttons,
                                         PromptWithdrawal& withdrawal) {
        if (withdrawal.withdrawn()) return ClosedAnswer(buttons);
        return ask(text, title, buttons);
    }
    // What closing a question without answering it gives.
    static PromptAnswer ClosedAnswer(PromptButtons buttons);
};

// The service in force. Before one is installed, questions get their first button's
// answer (OK or Yes), so nothing ever blocks without a window to answer it.
PromptService& Prompt();
void SetPromptService(std::shared_ptr<PromptService> service);

// Shows a message with the information icon and an OK button; the title is the product title.
void MsgBox(const QString& text);
PromptAnswer Ask(const QString& text, PromptButtons buttons);
PromptAnswer Ask(const QString& text, PromptButtons buttons, PromptWithdrawal& withdrawal);

// Answers from a queue and records every text it was shown.
class ScriptedPrompt : public PromptService {
public:
    PromptAnswer ask(const QString& text, const QString& title, PromptButtons buttons) override;
    void push(PromptAnswer a) { m_answers.push_back(a); }
    QStringList asked;
    QStringList titles;

private:
    std::deque<PromptAnswer> m_answers;
};

} // namespace rb
