#pragma once
#include "core/settings/Prompt.h"

class QWidget;

namespace rb::gui {

// Message boxes with the information icon, parented and centred on the active window.
class MessageBoxPrompt : public PromptService {
public:
    PromptAnswer ask(const QString& text, const QString& title, PromptButtons buttons) override;
    PromptAnswer askWithdrawable(const QString& text, const QString& title, PromptButtons buttons,
                                 PromptWithdrawal& withdrawal) override;
};

} // namespace rb::gui
