// The main window's preview player: its commands, and showing or hiding it.
#include "frmMain.h"

#include "core/settings/AppOptions.h"
#include "core/settings/Prompt.h"
#include "gui/play/PlayerPanel.h"

#include <QAction>
#include <QThread>

namespace rb::gui {

void frmMain::PlayStart() {
    m_player->PlayStart();
}

void frmMain::PlayPause() {
    m_player->PlayPause();
}

void frmMain::PlayStop() {
    m_player->PlayStop();
}

void frmMain::SetDisplayPlayer(bool on) {
    g_Options.View.bDisplayPlayer = on;
    if (!on) m_player->PlayStop();
    m_player->setVisible(on);
    m_mnuDisplayPlayer->setChecked(on);
    // One save at a time: a choice made meanwhile is stored when it ends, so that the store
    // ends with the last one.
    if (m_displayPlayerSaving) return;
    m_displayPlayerSaving = true;
    auto result = std::make_shared<StoreResult>(StoreResult::Failed);
    QThread* worker = QThread::create([on, result] { *result = SaveDisplayPlayer(on); });
    connect(worker, &QThread::finished, this, [this, on, result] {
        m_displayPlayerSaving = false;
        // The player stays as chosen for this session; the user learns it was not kept.
        if (*result != StoreResult::Written)
            MsgBox(SettingsNotSavedMessage(*result));
        else if (on != g_Options.View.bDisplayPlayer)
            SetDisplayPlayer(g_Options.View.bDisplayPlayer);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

} // namespace rb::gui
