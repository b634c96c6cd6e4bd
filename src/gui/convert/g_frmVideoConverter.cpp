/*
 * Builds the video converter's window and hands the converting to a BatchRun over the control and
 * items it was given or owns. The buttons call into the run, and connectRun routes the run's
 * signals to the log, labels, bars, buttons, window captions and, at the end, the desktop notice,
 * runFinished and the end events. The scenario list and its links go through m_scenario; the run
 * reads the chosen scenario through readScenario just before it starts. The run is made before the
 * widgets and deleted first.
 */
#include "g_frmVideoConverter.h"

#include "frmTurnOff.h"
#include "core/convert/BatchRun.h"
#include "core/convert/ControlSettings.h"
#include "core/convert/ConvertPort.h"
#include "core/convert/EndEvents.h"
#include "core/convert/PowerControl.h"
#include "core/files/FileHelpers.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/PathHistory.h"
#include "core/text/TextHelpers.h"
#include "gui/scenarios/ScensCombo.h"
#include "gui/scenarios/frmConvertProperites.h"
#include "gui/widgets/AppIcons.h"
#include "gui/widgets/DesktopNotifier.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/PathHistoryCombo.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QApplication>
#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace rb::gui {

namespace {

// A bold caption over a group of controls on the Properties panel.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// Borrows the control and the items; the caller must keep them alive longer than the window.
g_frmVideoConverter::g_frmVideoConverter(ConvertPort& control, RunItems& items, QWidget* parent)
    : g_frmVideoConverter(&control, nullptr, &items, nullptr, parent) {}

// Takes the control and the items over; they live as long as the window.
g_frmVideoConverter::g_frmVideoConverter(std::unique_ptr<ConvertPort> control,
                                         std::unique_ptr<RunItems> items, QWidget* parent)
    : g_frmVideoConverter(nullptr, std::move(control), nullptr, std::move(items), parent) {}

// Owned parts come alone: reading their pointers beside the moves would depend on the order
// the arguments are evaluated in.
g_frmVideoConverter::g_frmVideoConverter(ConvertPort* control, std::unique_ptr<ConvertPort> ownedControl,
                                         RunItems* items, std::unique_ptr<RunItems> ownedItems,
                                         QWidget* parent)
    : RunWindow(parent), m_ownedControl(std::move(ownedControl)), m_ownedItems(std::move(ownedItems)),
      m_items(items ? *items : *m_ownedItems) {
    setObjectName(QStringLiteral("g_frmVideoConverter"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The run drives whichever control was given, borrowed or owned, over the window's items.
    m_run = new BatchRun(control ? *control : *m_ownedControl, m_items, this);
    // The run calls readScenario on its way to starting, after its own checks, so the scenario is
    // read at each start and not when it is chosen.
    m_run->setBeforeRun([this](RunSettings& s) { readScenario(s); });
    // Widgets first, then the run's signals wired to them, then the saved state loaded into them;
    // connectRun and LoadWindow both use widgets that buildWindow makes.
    buildWindow();
    connectRun();
    LoadWindow();
}

g_frmVideoConverter::~g_frmVideoConverter() {
    // The run reads the items and the control: it goes first.
    delete m_run;
    m_run = nullptr;
}

void g_frmVideoConverter::buildWindow() {
    const RunWindowFrame frame =
        BuildRunWindowFrame(this, QStringLiteral("replace2"), QStringLiteral("Video Converter"));
    m_picTitle = frame.strip;
    lblTitle = frame.title;
    cTabControl1 = frame.tabs;
    m_panels = frame.panels;
    QVBoxLayout* body = frame.body;

    TabProperties = new QWidget(m_panels);
    TabProperties->setObjectName(QStringLiteral("TabProperties"));
    auto* props = new QGridLayout(TabProperties);
    props->setContentsMargins(2, 2, 2, 2);
    props->setHorizontalSpacing(6);
    props->setVerticalSpacing(4);
    props->addWidget(caption(QStringLiteral("Destination Path:"), TabProperties), 0, 0, 1, 2);
    txtToPath = new QComboBox(TabProperties);
    txtToPath->setObjectName(QStringLiteral("txtToPath"));
    txtToPath->setEditable(true);
    // Typed paths are not added to the list's entries.
    txtToPath->setInsertPolicy(QComboBox::NoInsert);
    txtToPath->setMinimumWidth(340);
    props->addWidget(txtToPath, 1, 0);
    cmdSelectPath = new QPushButton(QStringLiteral("..."), TabProperties);
    cmdSelectPath->setObjectName(QStringLiteral("cmdSelectPath"));
    cmdSelectPath->setToolTip(QStringLiteral("Select a new directory"));
    cmdSelectPath->setAutoDefault(false);
    // Wide enough for the word "Edit" plus padding; the Edit button below takes its width from
    // this one, so both buttons in column 1 line up.
    cmdSelectPath->setFixedWidth(cmdSelectPath->fontMetrics().horizontalAdvance(QStringLiteral("Edit")) + 28);
    props->addWidget(cmdSelectPath, 1, 1);
    lblOpenDestinationDestinationFolder = new LinkLabel(QStringLiteral("Open destination folder"), TabProperties);
    lblOpenDestinationDestinationFolder->setObjectName(QStringLiteral("lblOpenDestinationDestinationFolder"));
    props->addWidget(lblOpenDestinationDestinationFolder, 2, 0, Qt::AlignLeft);
    // Row 3 stays empty as a 10-pixel gap between the path and the scenario groups.
    props->setRowMinimumHeight(3, 10);
    props->addWidget(caption(QStringLiteral("Converting Scenario:"), TabProperties), 4, 0, 1, 2);
    cboScens = new QComboBox(TabProperties);
    cboScens->setObjectName(QStringLiteral("cboScens"));
    props->addWidget(cboScens, 5, 0);
    cmdEditScen = new QPushButton(QStringLiteral("Edit"), TabProperties);
    cmdEditScen->setObjectName(QStringLiteral("cmdEditScen"));
    cmdEditScen->setToolTip(QStringLiteral("Converting scenario editor"));
    cmdEditScen->setAutoDefault(false);
    cmdEditScen->setFixedWidth(cmdSelectPath->width());
    props->addWidget(cmdEditScen, 5, 1);
    auto* scenLinks = new QHBoxLayout;
    scenLinks->setSpacing(18);
    lblSetAsDefaultFormat = new LinkLabel(QStringLiteral("Set as default"), TabProperties);
    lblSetAsDefaultFormat->setObjectName(QStringLiteral("lblSetAsDefaultFormat"));
    scenLinks->addWidget(lblSetAsDefaultFormat);
    lblScenInfo = new LinkLabel(QStringLiteral("Scenario Properties"), TabProperties);
    lblScenInfo->setObjectName(QStringLiteral("lblScenInfo"));
    scenLinks->addWidget(lblScenInfo);
    scenLinks->addStretch(1);
    props->addLayout(scenLinks, 6, 0, 1, 2);
    // The empty row 7 takes the spare height, holding the controls at the top.
    props->setRowStretch(7, 1);
    props->setColumnStretch(0, 1);
    m_panels->addWidget(TabProperties);

    // The log panel goes into the stack after TabProperties, so the stack holds Properties then
    // Log, matching the two tabs LoadWindow adds; cTabControl1_Click relies on index 1 being the
    // log.
    buildRunControls(this, m_panels, body);

    connect(cmdStart, &QPushButton::clicked, this, &g_frmVideoConverter::cmdStart_Click);
    connect(cmdAbort, &QPushButton::clicked, this, &g_frmVideoConverter::cmdAbort_Click);
    connect(cmdExit, &QPushButton::clicked, this, &g_frmVideoConverter::cmdExit_Click);
    connect(cmdSelectPath, &QPushButton::clicked, this, &g_frmVideoConverter::cmdSelectPath_Click);
    connect(lblOpenDestinationDestinationFolder, &LinkLabel::clicked, this,
            &g_frmVideoConverter::lblOpenDestinationDestinationFolder_Click);
    connect(lblSetAsDefaultFormat, &LinkLabel::clicked, this, &g_frmVideoConverter::lblSetAsDefaultFormat_Click);
    // The properties link and Edit both open the scenario editor.
    connect(lblScenInfo, &LinkLabel::clicked, this, &g_frmVideoConverter::cmdEditScen_Click);
    connect(cmdEditScen, &QPushButton::clicked, this, &g_frmVideoConverter::cmdEditScen_Click);
    connect(lblError, &LinkLabel::clicked, this, &g_frmVideoConverter::lblError_Click);
    connect(cTabControl1, &QTabBar::currentChanged, this, &g_frmVideoConverter::cTabControl1_Click);
    // Only now that cboScens and the link exist can m_scenario watch them.
    m_scenario.setControls(cboScens, lblSetAsDefaultFormat);
}

void g_frmVideoConverter::applyLook() {
    // AppColour holds the colour as a number in text; empty leaves the default background.
    if (!AppColour.isEmpty()) SetBackColour(this, ColorFromValue(AppColour.toLongLong()));
    // The strip from BuildRunWindowFrame is handled as a TitleStrip, which styles it and the title
    // together.
    static_cast<TitleStrip*>(m_picTitle)->applyLook(lblTitle);
}

void g_frmVideoConverter::connectRun() {
    connect(m_run, &BatchRun::logLine, this, [this](const QString& line) {
        appendLog(line);
    });
    connect(m_run, &BatchRun::currentLabel, lblProgressCurrent, &QLabel::setText);
    connect(m_run, &BatchRun::totalLabel, lblProgressTotal, &QLabel::setText);
    connect(m_run, &BatchRun::fpsLabel, lblFPS, &QLabel::setText);
    connect(m_run, &BatchRun::timeLeftLabel, lblTimeLeft, &QLabel::setText);
    connect(m_run, &BatchRun::currentBar, this,
            [this](int value, const QString& text) { showBar(XP_ProgressBarCurrent, value, text); });
    connect(m_run, &BatchRun::overallBar, this, [this](int value, int maximum, const QString& text) {
        // An empty batch would give a range of 0 to 0, which a QProgressBar with its minimum at 0
        // shows as a busy indicator; a maximum of at least 1 keeps it a plain bar.
        XP_ProgressBar1->setMaximum(qMax(1, maximum));
        showBar(XP_ProgressBar1, value, text);
    });
    connect(m_run, &BatchRun::errorLinkVisible, lblError, &QWidget::setVisible);
    connect(m_run, &BatchRun::captionChanged, this, [this](const QString& c) {
        // The window keeps its last run caption; the main window goes back to the title.
        if (c != AppTitle()) setWindowTitle(c);
        setMainCaption(c);
    });
    connect(m_run, &BatchRun::runningChanged, this, [this](bool running) {
        // A new run does not show the last one's total.
        if (running) setWindowTitle(BatchRun::RunCaption(QStringLiteral("0 %")));
        cmdStart->setEnabled(!running);
        cmdAbort->setEnabled(running);
        // The main window's convert command is off while this window runs.
        emit mainConvertEnabled(!running);
        // The computer does not go to sleep in the middle of a batch.
        if (running)
            m_sleepInhibitor = Power().InhibitSleep(QStringLiteral("Converting"));
        else
            m_sleepInhibitor.reset();
    });
    // Exit's state also decides, through mayClose, whether the window may close at all.
    connect(m_run, &BatchRun::exitEnabled, cmdExit, &QWidget::setEnabled);
    connect(m_run, &BatchRun::finished, this, [this](bool aborted) {
        // The written files are listed at the log's end before the window is brought back into
        // view.
        logWritten(m_run->written());
        if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        // For example 7 converted of 10 items gives "Converted 7 of 10 items" in the desktop
        // notice.
        const int converted = m_run->convertedCount();
        const int total = m_items.ItemCount();
        // Someone working in another program hears of the end from the desktop.
        if (!QApplication::activeWindow())
            Notifier().Notify(AppTitle(),
                              QStringLiteral("Converted %1 of %2 items").arg(converted).arg(total));
        emit runFinished(converted, total, aborted);
        // The run's last step has run; the end actions follow outside the control's event.
        if (!aborted) DoEndEvents();
    });
}

void g_frmVideoConverter::LoadWindow() {
    SetFormIcon(this, QStringLiteral("replace2"), false);
    applyLook();
    setWindowTitle(BatchRun::RunCaption(QStringLiteral("0 %")));

    // The end-event checkboxes start from the saved options.
    chkOpenDestinationFolder->setChecked(g_Options.Events.bOpenDestFolder);
    chkTurnOffComputer->setChecked(g_Options.Events.bTurnOffComputer);
    chkPlaySound->setChecked(g_Options.Events.bPlaySound);

    cTabControl1->addTab(QStringLiteral("Properties"));
    cTabControl1->addTab(QStringLiteral("Log"));
    m_panels->setCurrentWidget(TabProperties);

    AddToLog(QStringLiteral("Loading properties..."));

    // If FillCombInLast leaves the text empty, the default destination folder is typed in.
    FillCombInLast(txtToPath);
    if (txtToPath->currentText().isEmpty()) txtToPath->setEditText(DefaultDestinationFolder());

    FillScensCombo(cboScens, 0);
    // The saved default scenario is selected when the list holds it under that exact,
    // case-sensitive name; otherwise the selection FillScensCombo made stays.
    const int saved = cboScens->findText(ReadMainScen(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (saved >= 0) cboScens->setCurrentIndex(saved);
    frmConvertProperites::instance();
    SetComboDropHeight(cboScens, 50);

    const int n = m_items.ItemCount();
    // With 12 items this reads "Total (0/12)".
    lblProgressTotal->setText(QStringLiteral("Total (0/") + QString::number(n) + QLatin1Char(')'));
    AddToLog(QStringLiteral("Ready."));
    AddToLog(QString::number(n) + QStringLiteral(" items to convert."));
    // The link is offered or not for the scenario just selected.
    SetDefaultFormatEna();

    // At least 560 by 470, larger if the contents ask for it.
    resize(sizeHint().expandedTo(QSize(560, 470)));
}

void g_frmVideoConverter::setMainWindow(QWidget* main) { m_mainWindow = main; }

void g_frmVideoConverter::setMainScensList(QComboBox* list) {
    m_scenario.setMainList(list);
}

// The main window's title is set only when one was given; the signal goes out either way.
void g_frmVideoConverter::setMainCaption(const QString& caption) {
    if (m_mainWindow) m_mainWindow->setWindowTitle(caption);
    emit mainCaptionChanged(caption);
}

bool g_frmVideoConverter::isRunning() const { return m_run->isRunning(); }

// The text is formatted by BatchRun::LogLine before it reaches the log.
void g_frmVideoConverter::AddToLog(const QString& text) {
    appendLog(BatchRun::LogLine(text));
}

void g_frmVideoConverter::cmdStart_Click() {
    // A second start while a run is on does nothing.
    if (m_run->isRunning()) return;
    // The destination gets a trailing slash and the field shows the result, so what the run uses
    // is what the user sees.
    const QString dest = WithTrailingSlash(txtToPath->currentText());
    txtToPath->setEditText(dest);
    RunSettings settings;
    settings.destFolder = dest;
    // The run checks the folder, then reads the scenario (readScenario) and starts.
    m_run->Start(settings);
}

void g_frmVideoConverter::readScenario(RunSettings& settings) {
    // Starting a run makes its scenario the default, in the settings and in the main window's
    // list.
    lblSetAsDefaultFormat_Click();
    frmConvertProperites* editor = frmConvertProperites::instance();
    // The shared editor is loaded at the chosen scenario only for its model, which is then read
    // into the settings.
    editor->openAt(cboScens->currentIndex());
    ReadScenarioInto(settings, editor->model());
}

bool g_frmVideoConverter::StartFromMain(const QString& scenarioName, const QString& destination) {
    // Returns false at once while a run is on; otherwise the result tells whether the run really
    // started, since the run may refuse, for instance over the folder.
    if (m_run->isRunning()) return false;
    const int pos = cboScens->findText(scenarioName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An unknown scenario name leaves the current one selected; an empty destination leaves the
    // field as it is.
    if (pos >= 0) cboScens->setCurrentIndex(pos);
    if (!destination.isEmpty()) txtToPath->setEditText(destination);
    cmdStart_Click();
    return m_run->isRunning();
}

void g_frmVideoConverter::cmdAbort_Click() { m_run->Abort(); }

void g_frmVideoConverter::AbortFromMain() {
    // Ignored when nothing runs, so the main window may call it at any time.
    if (m_run->isRunning()) cmdAbort_Click();
}

// close() goes through RunWindow's gate, so Exit and the close box are refused alike during a run.
void g_frmVideoConverter::cmdExit_Click() { close(); }

void g_frmVideoConverter::lblSetAsDefaultFormat_Click() {
    m_scenario.setAsDefault();
}

void g_frmVideoConverter::SetDefaultFormatEna() {
    m_scenario.showDefaultLink();
}

void g_frmVideoConverter::cmdEditScen_Click() {
    m_scenario.edit();
}

void g_frmVideoConverter::cmdSelectPath_Click() { SelectDestinationFolder(txtToPath, this); }

void g_frmVideoConverter::lblOpenDestinationDestinationFolder_Click() { OpenDestinationFolder(txtToPath); }

void g_frmVideoConverter::lblError_Click() {
    // The details file opens in the desktop's text editor.
    QDesktopServices::openUrl(QUrl::fromLocalFile(BatchRun::LastErrorFile()));
}

void g_frmVideoConverter::cTabControl1_Click(int index) {
    // The tab bar reports -1 when it has no current tab.
    if (index < 0) return;
    cTabControl1->setCurrentIndex(index);
    TabProperties->hide();
    TabLog->hide();
    // Index 1 is the log; any other index shows the properties.
    QWidget* panel = index == 1 ? TabLog : TabProperties;
    m_panels->setCurrentWidget(panel);
    panel->show();
    // Opening the log shows its latest lines.
    if (panel == TabLog) txtLog->moveCursor(QTextCursor::End);
}

void g_frmVideoConverter::DoEndEvents() {
    EndEventChecks checks;
    checks.playSound = chkPlaySound->isChecked();
    checks.openDestinationFolder = chkOpenDestinationFolder->isChecked();
    checks.turnOffComputer = chkTurnOffComputer->isChecked();
    // PlanEndEvents turns the three checkboxes, the run's destination folder and whether an error
    // happened into the steps below; an empty string or false skips a step.
    const EndEventsPlan plan = PlanEndEvents(checks, m_run->settings().destFolder, m_run->hadError());
    if (!plan.soundToPlay.isEmpty()) playEndSound(plan.soundToPlay);
    if (!plan.folderToOpen.isEmpty()) OpenWithShell(plan.folderToOpen);
    if (!plan.noticeCommand.isEmpty()) StartNoticeProgram(plan.noticeCommand);
    if (plan.startCountdown) StartTurnOffCountdown(30);
}

QMediaPlayer* g_frmVideoConverter::endSoundPlayer() const {
    // The player that PlayEndSound makes and names on first use; null until then.
    return findChild<QMediaPlayer*>(QStringLiteral("EndSoundPlayer"));
}

void g_frmVideoConverter::playEndSound(const QString& path) {
    PlayEndSound(this, path);
}

void g_frmVideoConverter::StartTurnOffCountdown(int lNumOfSec) {
    const bool closeApp = RunTurnOffCountdown(this, lNumOfSec);
    // The main window closes once the countdown window is gone, outside this call.
    if (closeApp) QTimer::singleShot(0, this, [this] { emit closeApplicationRequested(); });
}

} // namespace rb::gui
