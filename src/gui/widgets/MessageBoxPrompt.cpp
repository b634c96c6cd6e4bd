#include "MessageBoxPrompt.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

namespace rb::gui {

namespace {
// The box stands over the window the user works in; when no window of the program is active
// (the close box of an inactive main window was clicked), over the main window.
QWidget* boxOwner() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    if (QWidget* w = QApplication::activeWindow()) return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
    return nullptr;
}
} // namespace

PromptAnswer MessageBoxPrompt::ask(const QString& text, const QString& title, PromptButtons buttons) {
    PromptWithdrawal never;
    return askWithdrawable(text, title, buttons, never);
}

PromptAnswer MessageBoxPrompt::askWithdrawable(const QString& text, const QString& title,
                                               PromptButtons buttons, PromptWithdrawal& withdrawal) {
    if (withdrawal.withdrawn()) return ClosedAnswer(buttons);
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, boxOwner());
    switch (buttons) {
    case PromptButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case PromptButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case PromptButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case PromptButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Taken back while it shows: the box closes as though its close button was pressed.
    bool closed = false;
    withdrawal.setCloser([&box, &closed] {
        closed = true;
        box.done(-1);
    });
    const int result = box.exec();
    withdrawal.setCloser(nullptr);
    if (closed) return ClosedAnswer(buttons);
    switch (result) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        // Closing the box answers its way out: Cancel, or No where there is no Cancel.
        return ClosedAnswer(buttons);
    }
}

} // namespace rb::gui
