/*
 * Builds and runs the video splitter window on a frame shared with other run windows. Its
 * Properties tab chooses the split (a number of parts, or pieces of a number of seconds), the
 * scenario and the destination folder, beside a Log tab. Start reads these controls into
 * SplitSettings and hands them to a SplitRun, together with the list item picked by the source-row
 * callback. Just before running, the SplitRun calls readScenario, which loads the chosen scenario
 * through the shared scenario editor. The run's signals fill the labels, bars, log and captions,
 * hold off system sleep while running, and carry out the end events after a run that was not
 * aborted.
 */
#include "g_frmVideoSplitter.h"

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
#include "core/split/SplitRun.h"
#include "gui/convert/frmTurnOff.h"
#include "gui/scenarios/ScensCombo.h"
#include "gui/scenarios/frmConvertProperites.h"
#include "gui/widgets/AppIcons.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/NumbersOnlyKeyFilter.h"
#include "gui/widgets/PathHistoryCombo.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QAudioOutput>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace rb::gui {

namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLineEdit* numberBox(const QString& name, const QString& text, QWidget* parent) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignCenter);
    // The width is six zero digits in the box's font plus 16 pixels, so a number of up to six
    // digits shows whole.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    NumbersOnlyKeyFilter::Install(box);
    return box;
}

} // namespace

// Borrows the control and items, so the caller must keep both alive as long as the window.
g_frmVideoSplitter::g_frmVideoSplitter(ConvertPort& control, RunItems& items, std::function<int()> sourceRow,
                                       QWidget* parent)
    : g_frmVideoSplitter(&control, nullptr, &items, nullptr, std::move(sourceRow), parent) {}

// Takes ownership of both; they live in m_ownedControl and m_ownedItems until the window is
// destroyed.
g_frmVideoSplitter::g_frmVideoSplitter(std::unique_ptr<ConvertPort> control, std::unique_ptr<RunItems> items,
                                       std::function<int()> sourceRow, QWidget* parent)
    : g_frmVideoSplitter(nullptr, std::move(control), nullptr, std::move(items), std::move(sourceRow),
                         parent) {}

// The public constructors pass, for each pair, either a borrowed pointer or an owned one, and the
// other as null. m_items binds to whichever was given. It reads m_ownedItems, so it has to be
// declared after it, because members are initialised in declaration order.
g_frmVideoSplitter::g_frmVideoSplitter(ConvertPort* control, std::unique_ptr<ConvertPort> ownedControl,
                                       RunItems* items, std::unique_ptr<RunItems> ownedItems,
                                       std::function<int()> sourceRow, QWidget* parent)
    : RunWindow(parent), m_ownedControl(std::move(ownedControl)), m_ownedItems(std::move(ownedItems)),
      m_items(items ? *items : *m_ownedItems), m_sourceRow(std::move(sourceRow)) {
    setObjectName(QStringLiteral("g_frmVideoSplitter"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Installing readScenario as the before-run hook makes each start read the scenario selected
    // at that moment.
    m_run = new SplitRun(control ? *control : *m_ownedControl, this);
    m_run->setBeforeRun([this](SplitSettings& s) { readScenario(s); });
    // This order is needed: connectRun wires run signals to labels and bars that buildWindow
    // creates, and LoadWindow fills those controls.
    buildWindow();
    connectRun();
    LoadWindow();
}

// Deleting the run here, rather than leaving it to QObject child cleanup, happens while
// m_ownedControl is still alive, because members are destroyed only after the destructor body.
g_frmVideoSplitter::~g_frmVideoSplitter() {
    // The run reads the control: it goes first.
    delete m_run;
    m_run = nullptr;
}

void g_frmVideoSplitter::buildWindow() {
    const RunWindowFrame frame =
        BuildRunWindowFrame(this, QStringLiteral("replace2"), QStringLiteral("Video Splitter"));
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

    // Grid rows: 0–2 split mode, 3–6 scenario, 7–9 destination path, and 10 takes the spare
    // height.
    props->addWidget(caption(QStringLiteral("Splitter Mode:"), TabProperties), 0, 0, 1, 2);
    // Each number box sits inside its option's caption: "Split to [6] parts".
    auto* modes = new QGridLayout;
    modes->setHorizontalSpacing(6);
    ptnSplitByParts = new QRadioButton(QStringLiteral("Split to"), TabProperties);
    ptnSplitByParts->setObjectName(QStringLiteral("ptnSplitByParts"));
    ptnSplitByParts->setChecked(true);
    txtSplitParts = numberBox(QStringLiteral("txtSplitParts"), QStringLiteral("6"), TabProperties);
    ptnSplitBySecs = new QRadioButton(QStringLiteral("Split each"), TabProperties);
    ptnSplitBySecs->setObjectName(QStringLiteral("ptnSplitBySecs"));
    txtSplitSecs = numberBox(QStringLiteral("txtSplitSecs"), QStringLiteral("60"), TabProperties);
    // The group is parented to the window, so it outlives neither the window nor the buttons it
    // keeps exclusive.
    auto* group = new QButtonGroup(this);
    group->addButton(ptnSplitByParts);
    group->addButton(ptnSplitBySecs);
    modes->addWidget(ptnSplitByParts, 0, 0);
    modes->addWidget(txtSplitParts, 0, 1);
    modes->addWidget(new QLabel(QStringLiteral("parts"), TabProperties), 0, 2);
    modes->addWidget(ptnSplitBySecs, 1, 0);
    modes->addWidget(txtSplitSecs, 1, 1);
    modes->addWidget(new QLabel(QStringLiteral("seconds"), TabProperties), 1, 2);
    // Column 3 takes the spare width, so the option, box and unit stay packed to the left.
    modes->setColumnStretch(3, 1);
    props->addLayout(modes, 1, 0, 1, 2);
    props->setRowMinimumHeight(2, 8);

    props->addWidget(caption(QStringLiteral("Destination Format:"), TabProperties), 3, 0, 1, 2);
    cboScens = new QComboBox(TabProperties);
    cboScens->setObjectName(QStringLiteral("cboScens"));
    props->addWidget(cboScens, 4, 0);
    cmdEditScen = new QPushButton(QStringLiteral("Edit"), TabProperties);
    cmdEditScen->setObjectName(QStringLiteral("cmdEditScen"));
    cmdEditScen->setToolTip(QStringLiteral("Converting scenario editor"));
    cmdEditScen->setAutoDefault(false);
    props->addWidget(cmdEditScen, 4, 1);
    auto* scenLinks = new QHBoxLayout;
    scenLinks->setSpacing(18);
    lblSetAsDefaultFormat = new LinkLabel(QStringLiteral("Set as default"), TabProperties);
    lblSetAsDefaultFormat->setObjectName(QStringLiteral("lblSetAsDefaultFormat"));
    scenLinks->addWidget(lblSetAsDefaultFormat);
    lblScenInfo = new LinkLabel(QStringLiteral("Scenario Properties"), TabProperties);
    lblScenInfo->setObjectName(QStringLiteral("lblScenInfo"));
    scenLinks->addWidget(lblScenInfo);
    scenLinks->addStretch(1);
    props->addLayout(scenLinks, 5, 0, 1, 2);
    props->setRowMinimumHeight(6, 8);

    props->addWidget(caption(QStringLiteral("Destination Path:"), TabProperties), 7, 0, 1, 2);
    txtToPath = new QComboBox(TabProperties);
    txtToPath->setObjectName(QStringLiteral("txtToPath"));
    txtToPath->setEditable(true);
    txtToPath->setInsertPolicy(QComboBox::NoInsert);
    txtToPath->setMinimumWidth(340);
    props->addWidget(txtToPath, 8, 0);
    cmdSelectPath = new QPushButton(QStringLiteral("..."), TabProperties);
    cmdSelectPath->setObjectName(QStringLiteral("cmdSelectPath"));
    cmdSelectPath->setToolTip(QStringLiteral("Select a new directory"));
    cmdSelectPath->setAutoDefault(false);
    // The "..." and Edit buttons share one width, that of "Edit" plus 28 pixels, so they line up
    // in column 1.
    const int small = cmdSelectPath->fontMetrics().horizontalAdvance(QStringLiteral("Edit")) + 28;
    cmdSelectPath->setFixedWidth(small);
    cmdEditScen->setFixedWidth(small);
    props->addWidget(cmdSelectPath, 8, 1);
    lblOpenDestinationDestinationFolder =
        new LinkLabel(QStringLiteral("Open destination folder"), TabProperties);
    lblOpenDestinationDestinationFolder->setObjectName(QStringLiteral("lblOpenDestinationDestinationFolder"));
    props->addWidget(lblOpenDestinationDestinationFolder, 9, 0, Qt::AlignLeft);
    props->setRowStretch(10, 1);
    props->setColumnStretch(0, 1);
    m_panels->addWidget(TabProperties);

    // The buttons and labels connected below must exist before they are connected, so the
    // connections follow this call.
    buildRunControls(this, m_panels, body);

    connect(cmdStart, &QPushButton::clicked, this, &g_frmVideoSplitter::cmdStart_Click);
    connect(cmdAbort, &QPushButton::clicked, this, &g_frmVideoSplitter::cmdAbort_Click);
    connect(cmdExit, &QPushButton::clicked, this, &g_frmVideoSplitter::cmdExit_Click);
    connect(cmdSelectPath, &QPushButton::clicked, this, &g_frmVideoSplitter::cmdSelectPath_Click);
    connect(lblOpenDestinationDestinationFolder, &LinkLabel::clicked, this,
            &g_frmVideoSplitter::lblOpenDestinationDestinationFolder_Click);
    connect(lblSetAsDefaultFormat, &LinkLabel::clicked, this,
            &g_frmVideoSplitter::lblSetAsDefaultFormat_Click);
    // The Scenario Properties link and the Edit button both open the scenario editor.
    connect(lblScenInfo, &LinkLabel::clicked, this, &g_frmVideoSplitter::cmdEditScen_Click);
    connect(cmdEditScen, &QPushButton::clicked, this, &g_frmVideoSplitter::cmdEditScen_Click);
    connect(lblError, &LinkLabel::clicked, this, &g_frmVideoSplitter::lblError_Click);
    connect(cTabControl1, &QTabBar::currentChanged, this, &g_frmVideoSplitter::cTabControl1_Click);
    // The Set as default, edit and link-state handlers below all go through m_scenario, which is
    // given these two controls here.
    m_scenario.setControls(cboScens, lblSetAsDefaultFormat);
}

void g_frmVideoSplitter::connectRun() {
    connect(m_run, &SplitRun::logLine, this, [this](const QString& line) {
        appendLog(line);
    });
    connect(m_run, &SplitRun::currentLabel, lblProgressCurrent, &QLabel::setText);
    connect(m_run, &SplitRun::totalLabel, lblProgressTotal, &QLabel::setText);
    connect(m_run, &SplitRun::fpsLabel, lblFPS, &QLabel::setText);
    connect(m_run, &SplitRun::timeLeftLabel, lblTimeLeft, &QLabel::setText);
    connect(m_run, &SplitRun::currentBar, this,
            [this](int value, const QString& text) { showBar(XP_ProgressBarCurrent, value, text); });
    connect(m_run, &SplitRun::overallBar, this, [this](int value, int maximum, const QString& text) {
        // A maximum of at least 1 keeps the bar from a 0..0 range, which QProgressBar draws as a
        // busy indicator.
        XP_ProgressBar1->setMaximum(qMax(1, maximum));
        showBar(XP_ProgressBar1, value, text);
    });
    connect(m_run, &SplitRun::errorLinkVisible, lblError, &QWidget::setVisible);
    connect(m_run, &SplitRun::captionChanged, this, [this](const QString& c) {
        // The window's own title is kept when the run reports the plain application title, but the
        // main window's caption always follows.
        if (c != AppTitle()) setWindowTitle(c);
        setMainCaption(c);
    });
    connect(m_run, &SplitRun::runningChanged, this, [this](bool running) {
        if (running) setWindowTitle(SplitRun::RunCaption(QStringLiteral("0 %")));
        cmdStart->setEnabled(!running);
        cmdAbort->setEnabled(running);
        // The sleep hold lasts from start to stop; resetting the inhibitor when running ends
        // releases it.
        if (running)
            m_sleepInhibitor = Power().InhibitSleep(QStringLiteral("Splitting"));
        else
            m_sleepInhibitor.reset();
    });
    connect(m_run, &SplitRun::exitEnabled, cmdExit, &QWidget::setEnabled);
    connect(m_run, &SplitRun::finished, this, [this](bool aborted) {
        logWritten(m_run->written());
        // Clears minimised and maximised together, keeping any other state bits such as active.
        if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        // End events run only after a finish that was not aborted.
        if (!aborted) DoEndEvents();
    });
}

void g_frmVideoSplitter::LoadWindow() {
    SetFormIcon(this, QStringLiteral("replace2"), false);
    // AppColour holds a number as text; when it is empty the default background stays.
    if (!AppColour.isEmpty()) SetBackColour(this, ColorFromValue(AppColour.toLongLong()));
    // The cast relies on the frame's title strip being a TitleStrip.
    static_cast<TitleStrip*>(m_picTitle)->applyLook(lblTitle);
    setWindowTitle(SplitRun::RunCaption(QStringLiteral("0 %")));

    chkOpenDestinationFolder->setChecked(g_Options.Events.bOpenDestFolder);
    chkTurnOffComputer->setChecked(g_Options.Events.bTurnOffComputer);
    chkPlaySound->setChecked(g_Options.Events.bPlaySound);

    // Adding the first tab makes it current and shows the Properties panel. Tab 1 is Log, which
    // cTabControl1_Click relies on.
    cTabControl1->addTab(QStringLiteral("Properties"));
    cTabControl1->addTab(QStringLiteral("Log"));
    m_panels->setCurrentWidget(TabProperties);

    AddToLog(QStringLiteral("Loading properties..."));
    FillCombInLast(txtToPath);
    // With no remembered path, the default destination folder is shown.
    if (txtToPath->currentText().isEmpty()) txtToPath->setEditText(DefaultDestinationFolder());

    FillScensCombo(cboScens, 0);
    // The saved main scenario is matched by exact, case-sensitive name. If it no longer exists,
    // the selection made by FillScensCombo stays.
    const int saved = cboScens->findText(ReadMainScen(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (saved >= 0) cboScens->setCurrentIndex(saved);
    // Loads the shared editor now, so it exists before any scenario is read or edited.
    frmConvertProperites::instance();
    SetComboDropHeight(cboScens, 50);

    lblProgressTotal->setText(QStringLiteral("Total (0/0)"));
    AddToLog(QStringLiteral("Ready."));
    SetDefaultFormatEna();
    // The window opens at its size hint, but never smaller than 560 by 520.
    resize(sizeHint().expandedTo(QSize(560, 520)));
}

void g_frmVideoSplitter::setMainWindow(QWidget* main) {
    m_mainWindow = main;
}

void g_frmVideoSplitter::setMainScensList(QComboBox* list) {
    m_scenario.setMainList(list);
}

void g_frmVideoSplitter::setMainCaption(const QString& caption) {
    if (m_mainWindow) m_mainWindow->setWindowTitle(caption);
    emit mainCaptionChanged(caption);
}

bool g_frmVideoSplitter::isRunning() const {
    return m_run->isRunning();
}

void g_frmVideoSplitter::AddToLog(const QString& text) {
    appendLog(SplitRun::LogLine(text));
}

void g_frmVideoSplitter::cmdStart_Click() {
    // A click while a run is going on does nothing.
    if (m_run->isRunning()) return;
    // The destination is written back to the box with its trailing slash, so the box shows the
    // path the run uses.
    const QString dest = WithTrailingSlash(txtToPath->currentText());
    txtToPath->setEditText(dest);
    SplitSettings settings;
    settings.destFolder = dest;
    settings.mode = ptnSplitBySecs->isChecked() ? SplitMode::BySeconds : SplitMode::ByParts;
    // Only the chosen mode's box is read, as text. For example, "Split each" with 60 gives
    // BySeconds and "60", and the parts box is ignored.
    settings.number = settings.mode == SplitMode::ByParts ? txtSplitParts->text() : txtSplitSecs->text();
    // The item selected now is the one split, as the list holds it now.
    m_items.BeginRun();
    // Rows count from 1. Without a callback, row 1 is split. A row outside 1..ItemCount ends Start
    // silently, after BeginRun has already run.
    const int row = m_sourceRow ? m_sourceRow() : 1;
    if (row < 1 || row > m_items.ItemCount()) return;
    m_run->Start(settings, SplitSourceOf(m_items, row));
}

void g_frmVideoSplitter::readScenario(SplitSettings& settings) {
    // The selection is made the default first. Then openAt loads cboScens' current position into
    // the shared editor, and the settings are read from the editor's model.
    lblSetAsDefaultFormat_Click();
    frmConvertProperites* editor = frmConvertProperites::instance();
    editor->openAt(cboScens->currentIndex());
    ReadScenarioInto(settings, editor->model());
}

void g_frmVideoSplitter::cmdAbort_Click() {
    m_run->Abort();
}

void g_frmVideoSplitter::cmdExit_Click() {
    close();
}

void g_frmVideoSplitter::lblSetAsDefaultFormat_Click() {
    m_scenario.setAsDefault();
}

void g_frmVideoSplitter::SetDefaultFormatEna() {
    m_scenario.showDefaultLink();
}

void g_frmVideoSplitter::cmdEditScen_Click() {
    m_scenario.edit();
}

void g_frmVideoSplitter::cmdSelectPath_Click() {
    SelectDestinationFolder(txtToPath, this);
}

void g_frmVideoSplitter::lblOpenDestinationDestinationFolder_Click() {
    OpenDestinationFolder(txtToPath);
}

void g_frmVideoSplitter::lblError_Click() {
    // Opens the run's last error file with the desktop's default handler for it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(SplitRun::LastErrorFile()));
}

void g_frmVideoSplitter::cTabControl1_Click(int index) {
    // -1 means the bar has no current tab and is ignored. Any index other than 1 shows Properties.
    if (index < 0) return;
    cTabControl1->setCurrentIndex(index);
    QWidget* panel = index == 1 ? TabLog : TabProperties;
    m_panels->setCurrentWidget(panel);
    if (panel == TabLog) txtLog->moveCursor(QTextCursor::End);
}

void g_frmVideoSplitter::DoEndEvents() {
    EndEventChecks checks;
    checks.playSound = chkPlaySound->isChecked();
    checks.openDestinationFolder = chkOpenDestinationFolder->isChecked();
    checks.turnOffComputer = chkTurnOffComputer->isChecked();
    // The plan comes from the three check boxes, the run's destination folder and whether the run
    // had an error. Each part of it is acted on only when it is set.
    const EndEventsPlan plan = PlanEndEvents(checks, m_run->settings().destFolder, m_run->hadError());
    PlayEndSound(this, plan.soundToPlay);
    if (!plan.folderToOpen.isEmpty()) OpenWithShell(plan.folderToOpen);
    if (!plan.noticeCommand.isEmpty()) StartNoticeProgram(plan.noticeCommand);
    if (plan.startCountdown) StartTurnOffCountdown(30);
}

void g_frmVideoSplitter::StartTurnOffCountdown(int lNumOfSec) {
    const bool closeApp = RunTurnOffCountdown(this, lNumOfSec);
    // The close request is queued with a zero timer, so it is emitted only after this call and the
    // run's finished handler have returned.
    if (closeApp) QTimer::singleShot(0, this, [this] { emit closeApplicationRequested(); });
}

} // namespace rb::gui
