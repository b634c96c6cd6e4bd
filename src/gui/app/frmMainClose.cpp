// The main window's end: the exit question, the end of the desktop session or a signal, and
// what is saved as the window closes.
#include "frmMain.h"

#include "SessionEnd.h"
#include "core/settings/AppOptions.h"
#include "core/settings/Prompt.h"
#include "core/settings/StartupRules.h"
#include "gui/convert/g_frmVideoConverter.h"
#include "gui/play/PlayerPanel.h"
#include "gui/scenarios/frmConvertProperites.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QTimer>
#include <QWindow>

namespace rb::gui {

bool AppExiting = false;

void frmMain::CloseWithoutAsking() {
    m_askOnClose = false;
    close();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // While the exit question (or the abort question) is open, a second close request (the
    // close box clicked again, the desktop asking twice) would find the window "already
    // closing" and close it unasked: it is turned away here, before it gets that far.
    if (event->type() == QEvent::Close && watched == windowHandle() && m_asking) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::showEvent(QShowEvent* ev) {
    QMainWindow::showEvent(ev);
    if (QWindow* w = windowHandle(); w && w != m_watchedWindow) {
        w->installEventFilter(this);
        m_watchedWindow = w;
    }
}

void frmMain::closeEvent(QCloseEvent* ev) {
    if (m_askOnClose && !m_closing) {
        if (m_asking) {
            ev->ignore();
            return;
        }
        m_asking = true;
        bool leave = false;
        if (m_converter && m_converter->isRunning()) {
            // A run in progress is stopped first; the window stays until asked again.
            m_converter->AbortFromMain();
        } else {
            leave = Ask(ExitQuestion(), PromptButtons::YesNo) == PromptAnswer::Yes;
        }
        m_asking = false;
        // The session ended while the question was open (its own close of the window came
        // in the middle of this one, and Qt let it go): the window goes without the answer.
        if (m_ending) leave = true;
        if (!leave) {
            AppExiting = false;
            ev->ignore();
            return;
        }
    }
    AppExiting = true;
    m_closing = true;
    PlayStop();
    if (frmConvertProperites::isLoaded()) frmConvertProperites::instance()->close();
    saveAtExit();
    ev->accept();
    // Every other window closes with the main one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible()) w->close();
}

void frmMain::EndSession() {
    if (m_closing || m_ending) return;
    m_ending = true;
    m_askOnClose = false;
    AnswerOpenQuestions();
    AbortRunningWorkAndWait();
    close();
    // From the program's own loop, once every question and wait above has unwound (a window
    // kept open, or the hidden start, would otherwise keep the program going).
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void frmMain::SaveSession() {
    // The lists are saved at every change already.
    saveAtExit();
}

void frmMain::saveAtExit() {
    std::optional<QSize> size;
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        size = QSize(PixelsToTwips(width()), PixelsToTwips(height()));
    // One short transaction; the program is closing, so a store that stays busy or cannot be
    // written costs only these two settings.
    std::optional<qint32> playerHeight;
    if (m_player->isVisible()) playerHeight = m_player->height();
    (void)SaveWindowAtExit(size, m_cboScens->currentText(), playerHeight);
}

} // namespace rb::gui
