/*
 * Dismisses open modal windows and stops running work before a program end the user did not ask
 * for. AnswerOpenQuestions closes the active modal window repeatedly, up to 16 times.
 * AbortRunningWorkAndWait aborts each running RunMachine under any top-level window and blocks
 * until all have finished.
 */
#include "SessionEnd.h"

#include "core/run/RunMachine.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace rb::gui {

void AnswerOpenQuestions() {
    for (int open = 0; open < 16; ++open) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // Lets the closed window's own event loop return, so that the next modal window, if there
        // is one, becomes the active one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void AbortRunningWorkAndWait() {
    QList<QPointer<run::RunMachine>> running;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (run::RunMachine* r : top->findChildren<run::RunMachine*>())
            if (r->isRunning()) running << r;
    if (running.isEmpty()) return;
    QEventLoop wait;
    const auto allStopped = [&running] {
        return std::none_of(running.begin(), running.end(),
                            [](const auto& r) { return r && r->isRunning(); });
    };
    // Connected before any AbortNow, so no finish is missed; a RunMachine deleted meanwhile counts
    // as stopped through its QPointer.
    for (const auto& r : running)
        QObject::connect(
            r, &run::RunMachine::finished, &wait,
            [&] {
                if (allStopped()) wait.quit();
            },
            Qt::QueuedConnection);
    for (const auto& r : running)
        if (r) r->AbortNow();
    if (!allStopped()) wait.exec();
}

} // namespace rb::gui
