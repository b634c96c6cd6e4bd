/*
 * Joins the items of a run list into one video. The window offers a Properties panel (destination,
 * bridging scenario, destination scenario, file name pattern, as-one switch) beside the shared run
 * controls and log. A JoinRun does the work and reports through signals that drive the labels,
 * bars, caption, stage names and buttons. Before each run it hands its settings back to
 * readScenarios, which fills in the bridge and destination scenarios from the shared scenario
 * editor. When a run ends without being aborted, the chosen end events follow: sound, opening the
 * folder, or the turn-off countdown.
 */
#include "g_frmVideoJoiner.h"

#include "core/convert/ConvertPort.h"
#include "core/convert/ConverterPlan.h"
#include "core/convert/EndEvents.h"
#include "core/convert/OutputNaming.h"
#include "core/convert/PowerControl.h"
#include "core/files/FileHelpers.h"
#include "core/join/JoinRun.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/PathHistory.h"
#include "core/text/TextHelpers.h"
#include "gui/convert/frmTurnOff.h"
#include "gui/scenarios/ScensCombo.h"
#include "gui/scenarios/frmConvertProperites.h"
#include "gui/widgets/AppIcons.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/PathHistoryCombo.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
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

// A bold section heading for the properties grid; the label belongs to the given parent.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Changes only the weight and keeps the label's other font settings; showStage uses it to mark the
// stage under way.
void setBold(QLabel* l, bool on) {
    QFont f = l->font();
    f.setBold(on);
    l->setFont(f);
}

} // namespace

// Uses the caller's port and items without taking ownership, so the caller must keep both alive as
// long as the window; the owned pointers stay empty.
g_frmVideoJoiner::g_frmVideoJoiner(ConvertPort& control, RunItems& items, QWidget* parent)
    : g_frmVideoJoiner(&control, nullptr, &items, nullptr, parent) {}

// The window owns the port and the items, and they live as long as it does.
g_frmVideoJoiner::g_frmVideoJoiner(std::unique_ptr<ConvertPort> control, std::unique_ptr<RunItems> items,
                                   QWidget* parent)
    : g_frmVideoJoiner(nullptr, std::move(control), nullptr, std::move(items), parent) {}

// Both public constructors end here with one of each pair set; m_items takes the borrowed items
// when given, else the owned ones, and JoinRun gets the port the same way.
g_frmVideoJoiner::g_frmVideoJoiner(ConvertPort* control, std::unique_ptr<ConvertPort> ownedControl,
                                   RunItems* items, std::unique_ptr<RunItems> ownedItems, QWidget* parent)
    : RunWindow(parent), m_ownedControl(std::move(ownedControl)), m_ownedItems(std::move(ownedItems)),
      m_items(items ? *items : *m_ownedItems) {
    setObjectName(QStringLiteral("g_frmVideoJoiner"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // m_run must exist before connectRun wires its signals, and LoadWindow comes last because it
    // fills widgets that buildWindow creates.
    m_run = new JoinRun(control ? *control : *m_ownedControl, m_items, this);
    // cmdStart_Click leaves the bridge and destination scenarios unset; this hook lets JoinRun
    // have readScenarios fill them in.
    m_run->setBeforeRun([this](JoinSettings& s) { readScenarios(s); });
    buildWindow();
    connectRun();
    LoadWindow();
}

// m_run is also a child of this window; deleting it here removes it before QObject's child cleanup
// destroys the widgets its signals reach.
g_frmVideoJoiner::~g_frmVideoJoiner() {
    delete m_run;
    m_run = nullptr;
}

void g_frmVideoJoiner::buildWindow() {
    const RunWindowFrame frame =
        BuildRunWindowFrame(this, QStringLiteral("replace2"), QStringLiteral("Video Joiner"));
    m_picTitle = frame.strip;
    lblTitle = frame.title;
    cTabControl1 = frame.tabs;
    m_panels = frame.panels;
    QVBoxLayout* body = frame.body;
    // The stages' names after the title, on the strip.
    frame.stripLayout->setSpacing(14);
    lblBridge = new QLabel(QStringLiteral("Bridging"), frame.strip);
    lblBridge->setObjectName(QStringLiteral("lblBridge"));
    lblJoining = new QLabel(QStringLiteral("Joining"), frame.strip);
    lblJoining->setObjectName(QStringLiteral("lblJoining"));
    lblConverting = new QLabel(QStringLiteral("Converting"), frame.strip);
    lblConverting->setObjectName(QStringLiteral("lblConverting"));
    for (QLabel* l : {lblBridge, lblJoining, lblConverting})
        frame.stripLayout->addWidget(l);

    TabProperties = new QWidget(m_panels);
    TabProperties->setObjectName(QStringLiteral("TabProperties"));
    auto* props = new QGridLayout(TabProperties);
    props->setContentsMargins(2, 2, 2, 2);
    props->setHorizontalSpacing(6);
    props->setVerticalSpacing(4);
    // Each row++ moves the next widget down one grid row, so the order of these calls is the order
    // on screen.
    int row = 0;
    props->addWidget(caption(QStringLiteral("Destination:"), TabProperties), row++, 0, 1, 2);
    txtToPath = new QComboBox(TabProperties);
    txtToPath->setObjectName(QStringLiteral("txtToPath"));
    txtToPath->setEditable(true);
    txtToPath->setInsertPolicy(QComboBox::NoInsert);
    txtToPath->setMinimumWidth(340);
    props->addWidget(txtToPath, row, 0);
    cmdSelectPath = new QPushButton(QStringLiteral("..."), TabProperties);
    cmdSelectPath->setObjectName(QStringLiteral("cmdSelectPath"));
    cmdSelectPath->setToolTip(QStringLiteral("Select a new directory"));
    cmdSelectPath->setAutoDefault(false);
    // A shared width of the text "Edit" plus 28 px; the three side buttons all use it so they line
    // up in column 1.
    const int small = cmdSelectPath->fontMetrics().horizontalAdvance(QStringLiteral("Edit")) + 28;
    cmdSelectPath->setFixedWidth(small);
    props->addWidget(cmdSelectPath, row++, 1);
    lblOpenDestinationDestinationFolder =
        new LinkLabel(QStringLiteral("Open destination folder"), TabProperties);
    lblOpenDestinationDestinationFolder->setObjectName(QStringLiteral("lblOpenDestinationDestinationFolder"));
    props->addWidget(lblOpenDestinationDestinationFolder, row++, 0, Qt::AlignLeft);
    // An empty 6 px row that separates the groups.
    props->setRowMinimumHeight(row++, 6);

    props->addWidget(
        caption(QStringLiteral("Bridging Scenario - This should be an MPEG format:"), TabProperties), row++,
        0, 1, 2);
    cboBridges = new QComboBox(TabProperties);
    cboBridges->setObjectName(QStringLiteral("cboBridges"));
    cboBridges->setEnabled(false); // changed from code only
    props->addWidget(cboBridges, row, 0);
    cmdEditBridge = new QPushButton(QStringLiteral("Edit"), TabProperties);
    cmdEditBridge->setObjectName(QStringLiteral("cmdEditBridge"));
    cmdEditBridge->setAutoDefault(false);
    cmdEditBridge->setFixedWidth(small);
    props->addWidget(cmdEditBridge, row++, 1);
    props->setRowMinimumHeight(row++, 6);

    props->addWidget(caption(QStringLiteral("Destination Format:"), TabProperties), row++, 0, 1, 2);
    cboScens = new QComboBox(TabProperties);
    cboScens->setObjectName(QStringLiteral("cboScens"));
    props->addWidget(cboScens, row, 0);
    cmdEditScen = new QPushButton(QStringLiteral("Edit"), TabProperties);
    cmdEditScen->setObjectName(QStringLiteral("cmdEditScen"));
    cmdEditScen->setToolTip(QStringLiteral("Converting scenario editor"));
    cmdEditScen->setAutoDefault(false);
    cmdEditScen->setFixedWidth(small);
    props->addWidget(cmdEditScen, row++, 1);
    auto* scenLinks = new QHBoxLayout;
    scenLinks->setSpacing(18);
    lblSetAsDefaultFormat = new LinkLabel(QStringLiteral("Set as default"), TabProperties);
    lblSetAsDefaultFormat->setObjectName(QStringLiteral("lblSetAsDefaultFormat"));
    scenLinks->addWidget(lblSetAsDefaultFormat);
    lblScenInfo = new LinkLabel(QStringLiteral("Scenario Properties"), TabProperties);
    lblScenInfo->setObjectName(QStringLiteral("lblScenInfo"));
    scenLinks->addWidget(lblScenInfo);
    scenLinks->addStretch(1);
    props->addLayout(scenLinks, row++, 0, 1, 2);
    props->setRowMinimumHeight(row++, 6);

    props->addWidget(caption(QStringLiteral("File Name Format:"), TabProperties), row++, 0, 1, 2);
    // The text becomes settings.namePattern when Join is clicked.
    txtJoinedFileName = new QLineEdit(kDefaultJoinedFileName, TabProperties);
    txtJoinedFileName->setObjectName(QStringLiteral("txtJoinedFileName"));
    props->addWidget(txtJoinedFileName, row++, 0, 1, 2);
    props->setRowMinimumHeight(row++, 6);
    // Passed as settings.asOne at Join.
    chkAsOne = new QCheckBox(QStringLiteral("The files are parts of one recording: join them as one"),
                             TabProperties);
    chkAsOne->setObjectName(QStringLiteral("chkAsOne"));
    chkAsOne->setToolTip(
        QStringLiteral("Reads the parts byte after byte as one file, as a camera or a disc cut "
                       "them. Parts that continue one MPEG stream are found without it."));
    props->addWidget(chkAsOne, row++, 0, 1, 2);
    props->setRowStretch(row, 1);
    props->setColumnStretch(0, 1);
    m_panels->addWidget(TabProperties);

    // Creates the shared run controls (cmdStart, cmdAbort, cmdExit, txtLog, the bars and labels);
    // everything below that uses them must come after this call.
    buildRunControls(this, m_panels, body);
    cmdStart->setText(QStringLiteral("Join"));
    txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    connect(cmdStart, &QPushButton::clicked, this, &g_frmVideoJoiner::cmdStart_Click);
    connect(cmdAbort, &QPushButton::clicked, this, &g_frmVideoJoiner::cmdAbort_Click);
    connect(cmdExit, &QPushButton::clicked, this, &g_frmVideoJoiner::cmdExit_Click);
    connect(cmdSelectPath, &QPushButton::clicked, this, &g_frmVideoJoiner::cmdSelectPath_Click);
    connect(lblOpenDestinationDestinationFolder, &LinkLabel::clicked, this,
            &g_frmVideoJoiner::lblOpenDestinationDestinationFolder_Click);
    connect(lblSetAsDefaultFormat, &LinkLabel::clicked, this, &g_frmVideoJoiner::lblSetAsDefaultFormat_Click);
    connect(cmdEditScen, &QPushButton::clicked, this, &g_frmVideoJoiner::cmdEditScen_Click);
    connect(cmdEditBridge, &QPushButton::clicked, this, &g_frmVideoJoiner::cmdEditBridge_Click);
    connect(lblError, &LinkLabel::clicked, this, &g_frmVideoJoiner::lblError_Click);
    connect(cTabControl1, &QTabBar::currentChanged, this, &g_frmVideoJoiner::cTabControl1_Click);
    // From here on the destination combo and its "Set as default" link are handled through
    // m_scenario.
    m_scenario.setControls(cboScens, lblSetAsDefaultFormat);
}

// Routes each JoinRun report to the widget that shows it, so the run never touches the window's
// controls directly.
void g_frmVideoJoiner::connectRun() {
    connect(m_run, &JoinRun::logLine, this, [this](const QString& line) { appendLog(line); });
    connect(m_run, &JoinRun::currentLabel, lblProgressCurrent, &QLabel::setText);
    connect(m_run, &JoinRun::totalLabel, lblProgressTotal, &QLabel::setText);
    connect(m_run, &JoinRun::fpsLabel, lblFPS, &QLabel::setText);
    connect(m_run, &JoinRun::timeLeftLabel, lblTimeLeft, &QLabel::setText);
    connect(m_run, &JoinRun::currentBar, this,
            [this](int value, const QString& text) { showBar(XP_ProgressBarCurrent, value, text); });
    // A maximum of 0 would give QProgressBar a 0-to-0 range, which it draws as a busy indicator;
    // clamping turns an empty total of 0 into 1.
    connect(m_run, &JoinRun::overallBar, this, [this](int value, int maximum, const QString& text) {
        XP_ProgressBar1->setMaximum(qMax(1, maximum));
        showBar(XP_ProgressBar1, value, text);
    });
    connect(m_run, &JoinRun::errorLinkVisible, lblError, &QWidget::setVisible);
    // The window title ignores the plain application title, but the main window's caption always
    // follows.
    connect(m_run, &JoinRun::captionChanged, this, [this](const QString& c) {
        if (c != AppTitle()) setWindowTitle(c);
        setMainCaption(c);
    });
    // While running, Join and the main window's convert command are off, Abort is on, and sleep is
    // held back; resetting the inhibitor releases it when the run stops.
    connect(m_run, &JoinRun::runningChanged, this, [this](bool running) {
        if (running) setWindowTitle(JoinRun::RunCaption(QStringLiteral("0 %")));
        cmdStart->setEnabled(!running);
        cmdAbort->setEnabled(running);
        emit mainConvertEnabled(!running);
        if (running)
            m_sleepInhibitor = Power().InhibitSleep(QStringLiteral("Joining"));
        else
            m_sleepInhibitor.reset();
    });
    connect(m_run, &JoinRun::exitEnabled, cmdExit, &QWidget::setEnabled);
    connect(m_run, &JoinRun::abortEnabled, cmdAbort, &QWidget::setEnabled);
    // On each end the window is brought back to normal size; end events run only when the run was
    // not aborted.
    connect(m_run, &JoinRun::finished, this, [this](bool aborted) {
        logWritten(m_run->written());
        if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        cmdAbort->setEnabled(false);
        // The end of the run leaves no stage bold.
        showStage(0);
        if (!aborted) DoEndEvents();
    });
}

// Stage 1 is Bridging, 2 Joining and 3 Converting; any other value, such as 0, leaves every stage
// label plain.
void g_frmVideoJoiner::showStage(int stage) {
    setBold(lblBridge, stage == 1);
    setBold(lblJoining, stage == 2);
    setBold(lblConverting, stage == 3);
}

void g_frmVideoJoiner::LoadWindow() {
    SetFormIcon(this, QStringLiteral("replace2"), false);
    // The colour is kept as a number in text form.
    if (!AppColour.isEmpty()) SetBackColour(this, ColorFromValue(AppColour.toLongLong()));
    static_cast<TitleStrip*>(m_picTitle)->applyLook(lblTitle);
    // The stage labels take the title's colour on the strip, and the room of their bold
    // look from the start, so that the stage under way is never cut at the strip's end.
    for (QLabel* l : {lblBridge, lblJoining, lblConverting}) {
        l->setPalette(lblTitle->palette());
        QFont bold = l->font();
        bold.setBold(true);
        // Reserving the bold width plus 2 px means making a label bold later never widens it past
        // the room it already has.
        l->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(l->text()) + 2);
    }
    // Before any run the caption reads "0 %" and Bridging is shown bold.
    setWindowTitle(JoinRun::RunCaption(QStringLiteral("0 %")));
    showStage(1);

    chkOpenDestinationFolder->setChecked(g_Options.Events.bOpenDestFolder);
    chkTurnOffComputer->setChecked(g_Options.Events.bTurnOffComputer);
    chkPlaySound->setChecked(g_Options.Events.bPlaySound);

    // The tab order matters: cTabControl1_Click takes index 1 as the Log panel and any other as
    // Properties.
    cTabControl1->addTab(QStringLiteral("Properties"));
    cTabControl1->addTab(QStringLiteral("Log"));
    m_panels->setCurrentWidget(TabProperties);

    AddToLog(QStringLiteral("Loading properties..."));
    FillCombInLast(txtToPath);
    // With no saved destination history, the default folder is used.
    if (txtToPath->currentText().isEmpty()) txtToPath->setEditText(DefaultDestinationFolder());

    FillScensCombo(cboScens, 0);
    // Only an exact, case-sensitive match of the saved main scenario is selected; otherwise the
    // combo keeps what FillScensCombo left.
    const int saved = cboScens->findText(ReadMainScen(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (saved >= 0) cboScens->setCurrentIndex(saved);
    FillScensCombo(cboBridges, 0);
    // Called only for its effect; readScenarios later uses the same instance.
    frmConvertProperites::instance();
    SetComboDropHeight(cboScens, 50);
    SetComboDropHeight(cboBridges, 50);

    // Example: with 4 items the label reads "Total (0/4)" and the log says "4 items to join.".
    const int n = m_items.ItemCount();
    lblProgressTotal->setText(QStringLiteral("Total (0/") + QString::number(n) + QLatin1Char(')'));
    AddToLog(QStringLiteral("Ready."));
    AddToLog(QString::number(n) + QStringLiteral(" items to join."));
    SetDefaultFormatEna();
    // Preselects the bridging scenario whose name contains "Joining Bridge".
    SelectCbo(cboBridges, QStringLiteral("Joining Bridge"));

    // The window opens at least 580 by 540, or larger when its layout needs more.
    resize(sizeHint().expandedTo(QSize(580, 540)));
}

// Picks the first item whose text contains sTxt as a case-sensitive substring, so "Joining Bridge"
// also matches a longer name. With no match it falls back to index 1 when there are at least two
// items; with fewer it leaves the selection as it is.
void g_frmVideoJoiner::SelectCbo(QComboBox* cCbo, const QString& sTxt) {
    for (int i = 0; i < cCbo->count(); ++i) {
        if (cCbo->itemText(i).contains(sTxt, Qt::CaseSensitive)) {
            cCbo->setCurrentIndex(i);
            return;
        }
    }
    if (cCbo->count() > 1) cCbo->setCurrentIndex(1);
}

void g_frmVideoJoiner::setMainScensList(QComboBox* list) {
    m_scenario.setMainList(list);
}

void g_frmVideoJoiner::setMainCaption(const QString& caption) {
    // The main window is optional; the signal goes out either way.
    if (m_mainWindow) m_mainWindow->setWindowTitle(caption);
    emit mainCaptionChanged(caption);
}

bool g_frmVideoJoiner::isRunning() const {
    return m_run->isRunning();
}

void g_frmVideoJoiner::AddToLog(const QString& text) {
    appendLog(JoinRun::LogLine(text));
}

void g_frmVideoJoiner::cmdStart_Click() {
    // Join is ignored while a run is going.
    if (m_run->isRunning()) return;
    const QString dest = WithTrailingSlash(txtToPath->currentText());
    // The edited path is written back so the field shows the folder the run uses.
    txtToPath->setEditText(dest);
    JoinSettings settings;
    settings.destFolder = dest;
    settings.namePattern = txtJoinedFileName->text();
    settings.listName = m_listName;
    settings.asOne = chkAsOne->isChecked();
    // JoinRun reports each stage and the matching strip label turns bold, which relies on the
    // JoinStage numbers being 1 to 3.
    settings.onStage = [this](JoinStage s) { showStage(int(s)); };
    m_run->Start(settings);
}

// The editor holds one scenario at a time, so each openAt must come right before the read it
// serves: the bridge first, then the destination. Each RunSettings gives its control and format
// item to the join settings.
void g_frmVideoJoiner::readScenarios(JoinSettings& settings) {
    // Stores the current destination format as the default before the run reads it.
    lblSetAsDefaultFormat_Click();
    frmConvertProperites* editor = frmConvertProperites::instance();
    RunSettings bridge, dest;
    editor->openAt(cboBridges->currentIndex());
    ReadScenarioInto(bridge, editor->model());
    editor->openAt(cboScens->currentIndex());
    ReadScenarioInto(dest, editor->model());
    settings.bridge = bridge.control;
    settings.bridgeFormatItem = bridge.formatItem;
    settings.destination = dest.control;
    settings.destFormatItem = dest.formatItem;
}

void g_frmVideoJoiner::cmdAbort_Click() {
    m_run->Abort();
}

void g_frmVideoJoiner::cmdExit_Click() {
    close();
}

bool g_frmVideoJoiner::mayClose() const {
    // Closing is refused while a run is going, on top of the base window's own checks.
    return RunWindow::mayClose() && !m_run->isRunning();
}

void g_frmVideoJoiner::closing() {
    // The last run's own folder, and "tmp/" when nothing else is in it; the user's files stay.
    m_run->RemoveWorkFiles();
}

void g_frmVideoJoiner::lblSetAsDefaultFormat_Click() {
    m_scenario.setAsDefault();
}

void g_frmVideoJoiner::SetDefaultFormatEna() {
    m_scenario.showDefaultLink();
}

void g_frmVideoJoiner::cmdEditScen_Click() {
    m_scenario.edit();
}

void g_frmVideoJoiner::cmdEditBridge_Click() {
    // Opens the scenario editor on the bridge combo's current entry.
    ScenarioChoice::OpenEditor(this, cboBridges->currentIndex());
    // The destination list shows the scenarios as they are now, from the first.
    FillScensCombo(cboScens, 0);
}

void g_frmVideoJoiner::cmdSelectPath_Click() {
    SelectDestinationFolder(txtToPath, this);
}

void g_frmVideoJoiner::lblOpenDestinationDestinationFolder_Click() {
    OpenDestinationFolder(txtToPath);
}

void g_frmVideoJoiner::lblError_Click() {
    // Opens the last run's error file with the system's default handler.
    QDesktopServices::openUrl(QUrl::fromLocalFile(JoinRun::LastErrorFile()));
}

void g_frmVideoJoiner::cTabControl1_Click(int index) {
    // QTabBar reports -1 when it has no tabs; that case changes nothing.
    if (index < 0) return;
    cTabControl1->setCurrentIndex(index);
    QWidget* panel = index == 1 ? TabLog : TabProperties;
    m_panels->setCurrentWidget(panel);
    // The log opens scrolled to its latest line.
    if (panel == TabLog) txtLog->moveCursor(QTextCursor::End);
}

void g_frmVideoJoiner::DoEndEvents() {
    EndEventChecks checks;
    checks.playSound = chkPlaySound->isChecked();
    checks.openDestinationFolder = chkOpenDestinationFolder->isChecked();
    checks.turnOffComputer = chkTurnOffComputer->isChecked();
    // PlanEndEvents decides what happens from the check boxes, the destination folder and whether
    // the run had an error; empty fields in the plan mean that event is skipped.
    const EndEventsPlan plan = PlanEndEvents(checks, m_run->settings().destFolder, m_run->hadError());
    PlayEndSound(this, plan.soundToPlay);
    if (!plan.folderToOpen.isEmpty()) OpenWithShell(plan.folderToOpen);
    if (!plan.noticeCommand.isEmpty()) StartNoticeProgram(plan.noticeCommand);
    // The countdown lasts 30 seconds. Only when it returns true is the close request posted, with
    // a zero timer, so it is sent after the current handler has returned.
    if (plan.startCountdown && RunTurnOffCountdown(this, 30))
        QTimer::singleShot(0, this, [this] { emit closeApplicationRequested(); });
}

} // namespace rb::gui
