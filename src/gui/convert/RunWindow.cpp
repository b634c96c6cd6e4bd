/*
 * Every way out passes one gate: closeEvent and reject both ask mayClose, call closing only when
 * allowed, and only then let the dialog close.
 */
#include "RunWindow.h"

#include <QCloseEvent>
#include <QPushButton>

namespace rb::gui {

RunWindow::RunWindow(QWidget* parent) : QDialog(parent) {}

bool RunWindow::mayClose() const {
    return cmdExit->isEnabled();
}

void RunWindow::closeEvent(QCloseEvent* event) {
    if (!mayClose()) {
        event->ignore();
        return;
    }
    closing();
    QDialog::closeEvent(event);
}

void RunWindow::reject() {
    if (!mayClose()) return;
    closing();
    QDialog::reject();
}

} // namespace rb::gui
