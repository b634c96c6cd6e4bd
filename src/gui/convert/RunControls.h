#pragma once
// What every run window shows of its run below its own settings: the log tab, the step's and
// the whole run's progress, the error link, the events when done, and Start, Abort and Exit.
// The converter, the joiner and the splitter build them here, the same way and with the same
// object names; each window wires them to its own run.
#include <QStringList>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QString;
class QVBoxLayout;
class QWidget;

namespace rb::gui {

class LinkLabel;

struct RunControls {
    QWidget* TabLog = nullptr;
    QPlainTextEdit* txtLog = nullptr;
    QLabel* lblProgressCurrent = nullptr;
    QProgressBar* XP_ProgressBarCurrent = nullptr;
    QLabel* lblTimeLeft = nullptr;
    QLabel* lblProgressTotal = nullptr;
    QProgressBar* XP_ProgressBar1 = nullptr;
    QLabel* lblFPS = nullptr;
    LinkLabel* lblError = nullptr;
    QCheckBox* chkPlaySound = nullptr;
    QCheckBox* chkOpenDestinationFolder = nullptr;
    QCheckBox* chkTurnOffComputer = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdAbort = nullptr;
    QPushButton* cmdExit = nullptr;

    // Adds the log tab to `panels` and the rest to the end of `body`, all owned by `owner`.
    void buildRunControls(QWidget* owner, QStackedWidget* panels, QVBoxLayout* body);
    // Appends a line to the log and keeps its end in view.
    void appendLog(const QString& line);
    // The log's last lines at the end of a run: the full path of each file it wrote, a line each,
    // so the user finds them without opening a folder.
    void logWritten(const QStringList& paths);
    // A bar shows the text it is given ("<n> %"), never one it computes.
    static void showBar(QProgressBar* bar, int value, const QString& text);
};

// The frame every run window shares: the title strip with the window's icon and bold title,
// and under it the tab strip over a framed stack of panels.
struct RunWindowFrame {
    QWidget* strip = nullptr;
    QHBoxLayout* stripLayout = nullptr; // the title's row, for what a window adds after the title
    QLabel* title = nullptr;
    QVBoxLayout* body = nullptr; // holds the tabs and the panels; the window adds the rest
    QTabBar* tabs = nullptr;
    QStackedWidget* panels = nullptr;
};
RunWindowFrame BuildRunWindowFrame(QWidget* window, const QString& iconName, const QString& title);

// The end-of-batch sound through the window's own player (made on first use, named
// "EndSoundPlayer"); a missing file plays nothing and says nothing.
void PlayEndSound(QWidget* window, const QString& path);
// The turn-off countdown over the window; true when the user asked for the program to close.
bool RunTurnOffCountdown(QWidget* window, int seconds);

} // namespace rb::gui
