// The windows the main window opens: the converter, joiner, splitter and burner (a new window
// for each opening, the running one while a run is on), the options, the scenario editor, the
// recorder, the camera, the effects, the notes, the help and the about box.
#include "frmMain.h"

#include "core/burn/BurnRun.h"
#include "core/burn/cAudioBurner.h"
#include "core/convert/BatchRun.h"
#include "core/convert/cVideoPort.h"
#include "core/join/JoinRun.h"
#include "core/lists/ListRunItems.h"
#include "core/split/SplitRun.h"
#include "core/text/TextHelpers.h"
#include "frmAbout2.h"
#include "frmHelp.h"
#include "frmNotes.h"
#include "frmOptions.h"
#include "gui/burn/g_frmVideoCDBurner.h"
#include "gui/capture/g_frmCamera.h"
#include "gui/capture/g_frmMicRecorder.h"
#include "gui/convert/g_frmVideoConverter.h"
#include "gui/effects/gavs_frmMain.h"
#include "gui/join/g_frmVideoJoiner.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "gui/scenarios/frmConvertProperites.h"
#include "gui/split/g_frmVideoSplitter.h"
#include "gui/widgets/PathHistoryCombo.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace rb::gui {

namespace {

// A run converts the list open when it starts; the list stays with the run when another opens,
// and the window may go before the run does.
std::unique_ptr<ListRunItems> listOpenAtStart(ListsPanel* lists) {
    return std::make_unique<ListRunItems>(
        [lists = QPointer<ListsPanel>(lists)] { return lists ? lists->currentList() : nullptr; });
}

} // namespace

g_frmVideoConverter* frmMain::converter() const {
    return m_converter;
}

g_frmVideoConverter* frmMain::openConverter() {
    if (m_converter && m_converter->isRunning()) return m_converter;
    // Every opening is a new window, built from the destination, scenario and events options
    // as they stand now; the last one goes.
    if (m_converter) {
        m_converter->hide();
        m_converter->deleteLater();
    }
    auto port = std::make_unique<cVideoPort>();
    cVideoPort* raw = port.get();
    auto items = listOpenAtStart(m_lists);
    ListRunItems* runItems = items.get();
    auto* c = new g_frmVideoConverter(std::move(port), std::move(items), this);
    m_converter = c;
    raw->attach(c->run());
    c->setMainWindow(this);
    c->setMainScensList(m_cboScens);
    connect(c, &g_frmVideoConverter::mainConvertEnabled, this, [this](bool on) {
        m_cmdConvert->setEnabled(on);
        m_cmdAbort->setEnabled(!on);
        m_status[2]->setText(on ? QStringLiteral("Ready.") : QStringLiteral("Converting..."));
    });
    connect(c, &g_frmVideoConverter::closeApplicationRequested, this, &frmMain::CloseWithoutAsking);
    // The run writes into its list; that list's file follows when the run is over, whichever
    // list the window shows by then.
    connect(&c->run(), &BatchRun::finished, this,
            [this, runItems](bool) { m_lists->SaveList(runItems->runList()); });
    return c;
}

g_frmVideoJoiner* frmMain::openJoiner() {
    if (m_joiner && m_joiner->isRunning()) return m_joiner;
    if (m_joiner) {
        m_joiner->hide();
        m_joiner->deleteLater();
    }
    auto port = std::make_unique<cVideoPort>();
    cVideoPort* raw = port.get();
    auto items = listOpenAtStart(m_lists);
    auto* j = new g_frmVideoJoiner(std::move(port), std::move(items), this);
    m_joiner = j;
    raw->attach(j->run());
    j->setMainWindow(this);
    j->setMainScensList(m_cboScens);
    const auto list = m_lists->currentList();
    j->setListName(list ? QFileInfo(list->path()).completeBaseName() : QString());
    connect(j, &g_frmVideoJoiner::closeApplicationRequested, this, &frmMain::CloseWithoutAsking);
    return j;
}

g_frmVideoSplitter* frmMain::openSplitter() {
    if (m_splitter && m_splitter->isRunning()) return m_splitter;
    if (m_splitter) {
        m_splitter->hide();
        m_splitter->deleteLater();
    }
    auto port = std::make_unique<cVideoPort>();
    cVideoPort* raw = port.get();
    // The item split is the one selected when Start is pressed, in the list open then.
    auto items = listOpenAtStart(m_lists);
    auto* s = new g_frmVideoSplitter(
        std::move(port), std::move(items),
        [this] { return m_lists ? qMax(1, m_lists->grid()->CurrentRow()) : 1; }, this);
    m_splitter = s;
    raw->attach(s->run());
    s->setMainWindow(this);
    s->setMainScensList(m_cboScens);
    connect(s, &g_frmVideoSplitter::closeApplicationRequested, this, &frmMain::CloseWithoutAsking);
    return s;
}

g_frmVideoCDBurner* frmMain::openBurner() {
    if (m_cdBurner && m_cdBurner->isVisible()) return m_cdBurner;
    if (m_cdBurner) {
        m_cdBurner->hide();
        m_cdBurner->deleteLater();
    }
    auto port = std::make_unique<cVideoPort>();
    cVideoPort* raw = port.get();
    auto items = listOpenAtStart(m_lists);
    auto* b = new g_frmVideoCDBurner(std::move(port), std::move(items), nullptr, this);
    m_cdBurner = b;
    raw->attach(b->run());
    b->setMainWindow(this);
    b->setMainDestination(m_txtToPath);
    connect(b, &g_frmVideoCDBurner::closeApplicationRequested, this, &frmMain::CloseWithoutAsking);
    return b;
}

void frmMain::cmdConvert_Click() {
    if (!CheckListNotEmpty()) return;
    const QString dest = WithTrailingSlash(m_txtToPath->currentText());
    m_txtToPath->setEditText(dest);
    RangeComboLast(m_txtToPath);
    FillCombInLast(m_txtToPath);
    m_txtToPath->setEditText(dest);
    openConverter()->StartFromMain(m_cboScens->currentText(), dest);
}

void frmMain::cmdAbort_Click() {
    if (m_converter && m_converter->isRunning()) m_converter->AbortFromMain();
}

void frmMain::OpenScenarioEditor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    frmConvertProperites* ed = frmConvertProperites::instance();
    QGuiApplication::restoreOverrideCursor();
    ed->showAt(qMax(0, m_cboScens->currentIndex()), this);
}

bool frmMain::ShowOptions(const QString& page) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    frmOptions dlg(this);
    QGuiApplication::restoreOverrideCursor();
    connect(&dlg, &frmOptions::textColorPicked, this,
            [this](qint32 v) { m_picTitle->setColours(m_picTitle->colour(), ColorFromValue(v)); });
    connect(&dlg, &frmOptions::optionsApplied, this, &frmMain::ApplyViewOptions);
    connect(&dlg, &frmOptions::itemsMainDirChanged, this, [this](const QString&) {
        m_lists->setTree();
        m_lists->OpenFirstList();
    });
    dlg.OpenPage(page);
    return dlg.exec() == QDialog::Accepted;
}

void frmMain::ShowNotes() {
    auto* notes = findChild<frmNotes*>();
    if (!notes) {
        notes = new frmNotes(this);
        CentreOn(notes, this);
    }
    notes->show();
    notes->raise();
}

void frmMain::ShowCamera() {
    auto* camera = findChild<g_frmCamera*>();
    if (!camera) {
        camera = new g_frmCamera(this, [this](const QStringList& paths) { AddVideoFilesToList(paths); });
        CentreOn(camera, this);
    }
    camera->show();
    camera->raise();
}

gavs_frmMain* frmMain::ShowVideoEffects(const QString& script) {
    auto* effects = new gavs_frmMain(this);
    effects->setAddToList([this](const QStringList& paths) { AddVideoFilesToList(paths); });
    if (!script.isEmpty()) effects->GetAVSFile(script);
    CentreOn(effects, this);
    effects->show();
    return effects;
}

g_frmMicRecorder* frmMain::ShowAudioRecorder() {
    // One recorder at a time: asked for again, the open one comes to the front. A closed one is
    // gone, so the next opening starts from the first choices and an empty log.
    auto* recorder = findChild<g_frmMicRecorder*>();
    if (!recorder) {
        recorder = new g_frmMicRecorder(this);
        recorder->setAddToList([this](const QStringList& paths) { AddVideoFilesToList(paths); });
        CentreOn(recorder, this);
    }
    recorder->show();
    recorder->raise();
    return recorder;
}

void frmMain::ShowAbout() {
    frmAbout2 dlg(this);
    dlg.exec();
}

void frmMain::ShowHelp() {
    auto* help = findChild<frmHelp*>();
    if (!help) {
        help = new frmHelp(this);
        CentreOn(help, this);
    }
    help->show();
    help->raise();
}

} // namespace rb::gui
