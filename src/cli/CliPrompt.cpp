/*
 * Shows a PromptService question on the error stream and returns the answer. The text has CRLF
 * turned to LF and is trimmed. An OK-only message returns at once. Without a terminal on both
 * stdin and stderr, the first button answers. On a terminal, the choices are asked again until a
 * fitting letter is typed.
 */
#include "CliPrompt.h"

#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace rb::cli {

// Both streams must be terminals: the question is written to stderr and the answer is read from
// stdin.
bool CliPrompt::interactive() { return ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO); }

PromptAnswer CliPrompt::ask(const QString& text, const QString&, PromptButtons buttons) {
    QTextStream err(stderr);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    err << shown.trimmed();
    if (buttons == PromptButtons::Ok) {
        err << "\n";
        return PromptAnswer::Ok;
    }
    const bool yesNo = buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel;
    const PromptAnswer first = yesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
    const char* choices = buttons == PromptButtons::YesNo         ? " [y/n] "
                          : buttons == PromptButtons::YesNoCancel ? " [y/n/c] "
                                                                  : " [o/c] ";
    if (!interactive()) {
        err << "\n";
        return first;
    }
    for (;;) {
        err << choices;
        err.flush();
        std::string line;
        // End of input answers No to a yes/no question and Cancel to any other, so Ctrl-D on
        // "[o/c]" cancels.
        if (!std::getline(std::cin, line)) return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Cancel;
        // Only the first character counts, case-folded, so "Yes" gives 'y'; an empty line gives
        // '\0', which matches nothing and asks again.
        const char c = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
        if (yesNo && c == 'y') return PromptAnswer::Yes;
        if (yesNo && c == 'n') return PromptAnswer::No;
        // 'c' is taken for every button set but YesNo.
        if (c == 'c' && buttons != PromptButtons::YesNo) return PromptAnswer::Cancel;
        if (!yesNo && c == 'o') return PromptAnswer::Ok;
    }
}

} // namespace rb::cli
