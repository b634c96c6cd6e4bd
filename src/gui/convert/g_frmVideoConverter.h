#pragma once
// The batch converter: converts every item of the items list, first row to last, with one
// converting scenario into one destination folder. The run itself is a BatchRun (the run
// machine with the converter's plan) driving the window's conversion control; the window shows
// what the run reports and performs the end-of-batch actions.
#include "gui/convert/RunWindow.h"
#include "gui/convert/ScenarioChoice.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QMediaPlayer;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QWidget;

namespace rb {
class BatchRun;
class ConvertPort;
class RunItems;
struct RunSettings;
} // namespace rb

namespace rb::gui {

class LinkLabel;

// Each opening is a new window: it reads the destination history, the default scenario and
// the events options as they stand then, and shows no trace of an earlier run.
class g_frmVideoConverter : public RunWindow {
    Q_OBJECT
public:
    // Works on `items` with `control`, which must outlive the window.
    g_frmVideoConverter(ConvertPort& control, RunItems& items, QWidget* parent = nullptr);
    // The same, the window owning both, so nothing it reads can go before it.
    g_frmVideoConverter(std::unique_ptr<ConvertPort> control, std::unique_ptr<RunItems> items,
                        QWidget* parent = nullptr);
    ~g_frmVideoConverter() override;

    // The main window whose caption follows the run, and its scenario list, which "Set as
    // default" changes and which decides whether "Set as default" is offered.
    void setMainWindow(QWidget* main);
    void setMainScensList(QComboBox* list);

    // The main window's Convert: copies the scenario name (and the destination, when one is
    // given) into this window and presses Start without showing the window. Returns whether
    // a run started.
    bool StartFromMain(const QString& scenarioName, const QString& destination = QString());
    // The main window's Abort: presses Abort while a run is on.
    void AbortFromMain();
    bool isRunning() const;

    // The run, whose event handlers the conversion control's events go to.
    BatchRun& run() const { return *m_run; }

    // The window's commands.
    void cmdStart_Click();
    void cmdAbort_Click();
    void cmdExit_Click();
    void lblSetAsDefaultFormat_Click();
    void SetDefaultFormatEna();
    void cmdEditScen_Click();
    void cmdSelectPath_Click();
    void lblOpenDestinationDestinationFolder_Click();
    void lblError_Click();
    void cTabControl1_Click(int index);
    // Appends a dated line to the log and moves the caret to its end.
    void AddToLog(const QString& text);
    // The end-of-batch actions of a run that was not aborted.
    void DoEndEvents();
    // Shows the turn-off countdown modally; returns once it is closed.
    void StartTurnOffCountdown(int lNumOfSec);

    // The player of the end sound, once one was played.
    QMediaPlayer* endSoundPlayer() const;

    // Controls, named as the window names them.
    QWidget* TabProperties = nullptr;
    QTabBar* cTabControl1 = nullptr;
    QComboBox* txtToPath = nullptr;
    QPushButton* cmdSelectPath = nullptr;
    LinkLabel* lblOpenDestinationDestinationFolder = nullptr;
    QComboBox* cboScens = nullptr;
    LinkLabel* lblSetAsDefaultFormat = nullptr;
    LinkLabel* lblScenInfo = nullptr;
    QPushButton* cmdEditScen = nullptr;
    QLabel* lblTitle = nullptr;

signals:
    // The caption the main window takes: the run caption while a run is on, the program's
    // title when it ends or is aborted.
    void mainCaptionChanged(const QString& caption);
    // The main window's Convert button is enabled exactly when this says so.
    void mainConvertEnabled(bool enabled);
    // The turn-off countdown asked the system to shut down: the main window closes now,
    // without its exit question, which ends the program.
    void closeApplicationRequested();
    // A run ended with `converted` of `total` items converted.
    void runFinished(int converted, int total, bool aborted);

private:
    g_frmVideoConverter(ConvertPort* control, std::unique_ptr<ConvertPort> ownedControl, RunItems* items,
                        std::unique_ptr<RunItems> ownedItems, QWidget* parent);
    void buildWindow();
    void applyLook();
    void connectRun();
    void LoadWindow();
    // Start's scenario steps: the default, then the scenario loaded into the editor and read.
    void readScenario(RunSettings& settings);
    void setMainCaption(const QString& caption);
    void playEndSound(const QString& path);

    std::unique_ptr<ConvertPort> m_ownedControl;
    std::unique_ptr<RunItems> m_ownedItems;
    RunItems& m_items;
    BatchRun* m_run = nullptr;
    QStackedWidget* m_panels = nullptr;
    QWidget* m_picTitle = nullptr;
    QPointer<QWidget> m_mainWindow;
    ScenarioChoice m_scenario{this};
    std::shared_ptr<void> m_sleepInhibitor;
};

} // namespace rb::gui
