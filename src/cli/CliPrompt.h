#pragma once
#include "core/settings/Prompt.h"

namespace rb::cli {

// Messages go to the error stream. On a terminal questions are asked there; without one the
// first button answers (Yes or OK), so a script never waits for input.
class CliPrompt : public PromptService {
public:
    PromptAnswer ask(const QString& text, const QString& title, PromptButtons buttons) override;
    static bool interactive();
};

} // namespace rb::cli
