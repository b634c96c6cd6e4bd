#pragma once
// Every message box goes through one prompt service: the windows show it with QMessageBox,
// the command line asks on the terminal, and tests answer from a script.
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

namespace rb {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

class PromptService {
public:
    virtual ~PromptService() = default;
    // Texts are shown exactly as passed, trailing blanks included.
    virtual PromptAnswer ask(const QString& text, const QString& title, PromptButtons buttons) = 0;
};

// The service in force. Before one is installed, questions get their first button's
// answer (OK or Yes), so nothing ever blocks without a window to answer it.
PromptService& Prompt();
void SetPromptService(std::shared_ptr<PromptService> service);

// Shows a message with the information icon and an OK button; the title is the product title.
void MsgBox(const QString& text);
PromptAnswer Ask(const QString& text, PromptButtons buttons);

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
