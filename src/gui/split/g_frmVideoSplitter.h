#pragma once
// The video splitter: cuts the file of the selected item into consecutive parts, a number of
// parts or parts of a number of seconds, each converted with one converting scenario into the
// destination folder. The run is a SplitRun (the run machine with the splitter's plan)
// driving the window's conversion control; the window shows what the run reports and
// performs the end-of-batch actions. It never writes into the items list.
#include "gui/convert/RunWindow.h"
#include "gui/convert/ScenarioChoice.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QWidget;

namespace rb {
class SplitRun;
class ConvertPort;
class RunItems;
struct SplitSettings;
} // namespace rb

namespace rb::gui {

class LinkLabel;

class g_frmVideoSplitter : public RunWindow {
    Q_OBJECT
public:
    // Splits the row of `items` that `sourceRow` names when Start is pressed, with `control`;
    // both must outlive the window.
    g_frmVideoSplitter(ConvertPort& control, RunItems& items, std::function<int()> sourceRow,
                       QWidget* parent = nullptr);
    // The same, the window owning both.
    g_frmVideoSplitter(std::unique_ptr<ConvertPort> control, std::unique_ptr<RunItems> items,
                       std::function<int()> sourceRow, QWidget* parent = nullptr);
    ~g_frmVideoSplitter() override;

    void setMainWindow(QWidget* main);
    void setMainScensList(QComboBox* list);
    bool isRunning() const;
    SplitRun& run() const { return *m_run; }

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
    void AddToLog(const QString& text);
    void DoEndEvents();
    void StartTurnOffCountdown(int lNumOfSec);

    QWidget* TabProperties = nullptr;
    QTabBar* cTabControl1 = nullptr;
    QRadioButton* ptnSplitByParts = nullptr;
    QLineEdit* txtSplitParts = nullptr;
    QRadioButton* ptnSplitBySecs = nullptr;
    QLineEdit* txtSplitSecs = nullptr;
    QComboBox* txtToPath = nullptr;
    QPushButton* cmdSelectPath = nullptr;
    LinkLabel* lblOpenDestinationDestinationFolder = nullptr;
    QComboBox* cboScens = nullptr;
    LinkLabel* lblSetAsDefaultFormat = nullptr;
    LinkLabel* lblScenInfo = nullptr;
    QPushButton* cmdEditScen = nullptr;
    QLabel* lblTitle = nullptr;

signals:
    void mainCaptionChanged(const QString& caption);
    // The turn-off countdown asked the system to shut down: the main window closes now.
    void closeApplicationRequested();

private:
    g_frmVideoSplitter(ConvertPort* control, std::unique_ptr<ConvertPort> ownedControl, RunItems* items,
                       std::unique_ptr<RunItems> ownedItems, std::function<int()> sourceRow, QWidget* parent);
    void buildWindow();
    void connectRun();
    void LoadWindow();
    void readScenario(SplitSettings& settings);
    void setMainCaption(const QString& caption);

    std::unique_ptr<ConvertPort> m_ownedControl;
    std::unique_ptr<RunItems> m_ownedItems;
    RunItems& m_items;
    std::function<int()> m_sourceRow;
    SplitRun* m_run = nullptr;
    QStackedWidget* m_panels = nullptr;
    QWidget* m_picTitle = nullptr;
    QPointer<QWidget> m_mainWindow;
    ScenarioChoice m_scenario{this};
    std::shared_ptr<void> m_sleepInhibitor;
};

} // namespace rb::gui
