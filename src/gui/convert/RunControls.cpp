/*
 * Builds the progress, log and button area shared by the run windows, plus the helpers they call
 * at the end of a run. buildRunControls adds a log page to the stacked panel and appends the
 * progress labels and bars, a hidden error link, the "when done" check boxes and the Start, Abort
 * and Exit buttons to the body layout. appendLog, logWritten and showBar update these controls
 * while a run goes on. BuildRunWindowFrame makes the title strip, body layout, tab bar and stacked
 * panel frame and returns them in a RunWindowFrame, whose panels and body match buildRunControls'
 * parameters. PlayEndSound and RunTurnOffCountdown carry out two of the end-of-run events.
 */
#include "RunControls.h"

#include "frmTurnOff.h"
#include "core/files/FileHelpers.h"
#include "core/run/RunMachine.h"
#include "gui/widgets/AppIcons.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/TitleStrip.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>

namespace rb::gui {

namespace {
// Each bar runs from 0 to 100, and its text is a fixed format string that showBar later replaces.
QProgressBar* makeBar(const QString& name, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(true);
    bar->setAlignment(Qt::AlignCenter);
    bar->setFormat(QStringLiteral("0 %"));
    bar->setMinimumHeight(20);
    return bar;
}
} // namespace

void RunControls::buildRunControls(QWidget* owner, QStackedWidget* panels, QVBoxLayout* body) {
    // The log page is added after any pages already in panels, so its index is the page count
    // before this call.
    TabLog = new QWidget(panels);
    TabLog->setObjectName(QStringLiteral("TabLog"));
    auto* logLay = new QVBoxLayout(TabLog);
    logLay->setContentsMargins(0, 0, 0, 0);
    txtLog = new QPlainTextEdit(TabLog);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    // With no wrapping and both scroll bars always shown, long log lines scroll sideways instead
    // of wrapping.
    txtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logLay->addWidget(txtLog);
    panels->addWidget(TabLog);

    // Progress of the step under way and of the whole run.
    auto* progress = new QGridLayout;
    progress->setHorizontalSpacing(10);
    progress->setVerticalSpacing(3);
    // The progress controls have owner as parent, not the stacked panel, because they sit in body
    // below the tabs.
    lblProgressCurrent = new QLabel(QStringLiteral("Ready"), owner);
    lblProgressCurrent->setObjectName(QStringLiteral("lblProgressCurrent"));
    // A minimum width of 1 lets a long status text be cut off instead of widening the window.
    lblProgressCurrent->setMinimumWidth(1);
    progress->addWidget(lblProgressCurrent, 0, 0);
    lblTimeLeft = new QLabel(QStringLiteral("Time Left: 00:00:00"), owner);
    lblTimeLeft->setObjectName(QStringLiteral("lblTimeLeft"));
    progress->addWidget(lblTimeLeft, 0, 1, Qt::AlignRight);
    XP_ProgressBarCurrent = makeBar(QStringLiteral("XP_ProgressBarCurrent"), owner);
    progress->addWidget(XP_ProgressBarCurrent, 1, 0, 1, 2);
    // Row 2 is an empty 4 px gap between the step pair and the total pair.
    progress->setRowMinimumHeight(2, 4);
    lblProgressTotal = new QLabel(owner);
    lblProgressTotal->setObjectName(QStringLiteral("lblProgressTotal"));
    progress->addWidget(lblProgressTotal, 3, 0);
    lblFPS = new QLabel(QStringLiteral("FPS:0"), owner);
    lblFPS->setObjectName(QStringLiteral("lblFPS"));
    progress->addWidget(lblFPS, 3, 1, Qt::AlignRight);
    XP_ProgressBar1 = makeBar(QStringLiteral("XP_ProgressBar1"), owner);
    progress->addWidget(XP_ProgressBar1, 4, 0, 1, 2);
    progress->setColumnStretch(0, 1);
    body->addLayout(progress);

    // The error link is hidden until code elsewhere shows it.
    lblError = new LinkLabel(QStringLiteral("An error appears, click here for more details."), owner);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setLinkColor(QColor(0xc0, 0x10, 0x10));
    lblError->hide();
    body->addWidget(lblError, 0, Qt::AlignLeft);

    auto* events = new QHBoxLayout;
    events->setSpacing(14);
    events->addWidget(new QLabel(QStringLiteral("Events when done:"), owner));
    chkPlaySound = new QCheckBox(QStringLiteral("Play sound"), owner);
    chkPlaySound->setObjectName(QStringLiteral("chkPlaySound"));
    events->addWidget(chkPlaySound);
    chkOpenDestinationFolder = new QCheckBox(QStringLiteral("Open destination folder"), owner);
    chkOpenDestinationFolder->setObjectName(QStringLiteral("chkOpenDestinationFolder"));
    events->addWidget(chkOpenDestinationFolder);
    chkTurnOffComputer = new QCheckBox(QStringLiteral("Turn off computer"), owner);
    chkTurnOffComputer->setObjectName(QStringLiteral("chkTurnOffComputer"));
    events->addWidget(chkTurnOffComputer);
    events->addStretch(1);
    body->addLayout(events);

    auto* line = new QFrame(owner);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    body->addWidget(line);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdStart = new QPushButton(QStringLiteral("Start"), owner);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    // Start is the default button, and the other two do not take the default, so Enter triggers
    // Start. Abort stays disabled until a run enables it.
    cmdStart->setDefault(true);
    cmdAbort = new QPushButton(QStringLiteral("Abort"), owner);
    cmdAbort->setObjectName(QStringLiteral("cmdAbort"));
    cmdAbort->setAutoDefault(false);
    cmdAbort->setEnabled(false);
    cmdExit = new QPushButton(QStringLiteral("Exit"), owner);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setAutoDefault(false);
    for (QPushButton* b : {cmdStart, cmdAbort, cmdExit}) {
        b->setMinimumWidth(88);
        buttons->addWidget(b);
    }
    body->addLayout(buttons);

}

void RunControls::appendLog(const QString& line) {
    // Moving to the end first makes the line go at the end even when the user has clicked or
    // selected inside the log. The second move scrolls to show the new line.
    txtLog->moveCursor(QTextCursor::End);
    txtLog->insertPlainText(line + QLatin1Char('\n'));
    txtLog->moveCursor(QTextCursor::End);
}

void RunControls::logWritten(const QStringList& paths) {
    // Each path gets its own log line, formatted by RunMachine::LogLine.
    for (const QString& path : paths)
        appendLog(run::RunMachine::LogLine(QStringLiteral(" - Written: ") + path));
}

void RunControls::showBar(QProgressBar* bar, int value, const QString& text) {
    // The value is clamped into the bar's range, so 130 shows as 100 and -5 as 0.
    bar->setValue(qBound(bar->minimum(), value, bar->maximum()));
    // The texts are "<n> %": no "%p", "%v" or "%m" for the bar to replace.
    bar->setFormat(text);
}

// The strip is 34 px high, with a 22 px icon and a bold title at 1.25 times its size. The tab bar
// and the stacked panel are separate widgets, so switching pages on a tab change is left to the
// caller.
RunWindowFrame BuildRunWindowFrame(QWidget* window, const QString& iconName, const QString& title) {
    RunWindowFrame f;
    auto* root = new QVBoxLayout(window);
    root->setContentsMargins(0, 0, 0, 10);
    root->setSpacing(8);

    f.strip = new TitleStrip(window);
    f.strip->setObjectName(QStringLiteral("picTitle"));
    f.strip->setFixedHeight(34);
    f.stripLayout = new QHBoxLayout(f.strip);
    f.stripLayout->setContentsMargins(10, 0, 10, 0);
    auto* stripIcon = new QLabel(f.strip);
    stripIcon->setPixmap(AppIcon(iconName).pixmap(22, 22));
    f.stripLayout->addWidget(stripIcon);
    f.title = new QLabel(title, f.strip);
    f.title->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = f.title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.25);
    f.title->setFont(tf);
    f.stripLayout->addWidget(f.title, 1);
    root->addWidget(f.strip);

    f.body = new QVBoxLayout;
    f.body->setContentsMargins(10, 0, 10, 0);
    f.body->setSpacing(8);
    root->addLayout(f.body, 1);

    f.tabs = new QTabBar(window);
    f.tabs->setObjectName(QStringLiteral("cTabControl1"));
    f.tabs->setDrawBase(false);
    f.tabs->setExpanding(false);
    f.body->addWidget(f.tabs);

    auto* frame = new QGroupBox(window);
    frame->setObjectName(QStringLiteral("fraTabs"));
    auto* frameLay = new QVBoxLayout(frame);
    frameLay->setContentsMargins(8, 8, 8, 8);
    f.panels = new QStackedWidget(frame);
    frameLay->addWidget(f.panels);
    f.body->addWidget(frame, 1);
    return f;
}

void PlayEndSound(QWidget* window, const QString& path) {
    // An empty or missing sound path plays nothing.
    if (path.isEmpty() || !FileExists(path)) return;
    // The player is found by object name, so each window creates one player, with its own audio
    // output, and reuses it on later calls.
    auto* player = window->findChild<QMediaPlayer*>(QStringLiteral("EndSoundPlayer"));
    if (!player) {
        player = new QMediaPlayer(window);
        player->setObjectName(QStringLiteral("EndSoundPlayer"));
        player->setAudioOutput(new QAudioOutput(player));
    }
    // Stopping first makes a sound that is still playing give way to the new one from its start.
    player->stop();
    player->setSource(QUrl::fromLocalFile(path));
    player->play();
}

bool RunTurnOffCountdown(QWidget* window, int seconds) {
    // The dialog lives on the stack and is destroyed on return, which also ends the connection to
    // the local flag.
    frmTurnOff dlg(window);
    bool closeApp = false;
    QObject::connect(&dlg, &frmTurnOff::closeApplicationRequested, window, [&closeApp] { closeApp = true; });
    dlg.StartShutDown(seconds);
    // When StartShutDown has already asked for the shutdown, the dialog is not run. The result is
    // true only if the dialog asked to close the application.
    if (!dlg.shutDownAsked()) dlg.exec();
    return closeApp;
}

} // namespace rb::gui
