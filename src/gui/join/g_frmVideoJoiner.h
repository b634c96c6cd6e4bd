#pragma once
// The video joiner: makes one file of every item of the items list in three stages, each a
// stage of one run of the run machine (core/join/JoinRun.h): every item bridged into an MPEG
// file in a folder of the run's own in the destination's "tmp/" folder, the bridge files
// appended byte for byte, the joined file converted once with the destination scenario. The
// window shows what the run reports, with the current stage in bold in its title strip. The
// last run's working files stay until the next run starts or the window closes.
#include "gui/convert/RunWindow.h"
#include "gui/convert/ScenarioChoice.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace rb {
class ConvertPort;
class JoinRun;
class RunItems;
enum class JoinStage;
struct JoinSettings;
} // namespace rb

namespace rb::gui {

class LinkLabel;

class g_frmVideoJoiner : public RunWindow {
    Q_OBJECT
public:
    // Works on `items` with `control`, which must outlive the window.
    g_frmVideoJoiner(ConvertPort& control, RunItems& items, QWidget* parent = nullptr);
    // The same, the window owning both.
    g_frmVideoJoiner(std::unique_ptr<ConvertPort> control, std::unique_ptr<RunItems> items,
                     QWidget* parent = nullptr);
    ~g_frmVideoJoiner() override;

    void setMainWindow(QWidget* main) { m_mainWindow = main; }
    void setMainScensList(QComboBox* list);
    // The name of the items list the "Nothing to join." message names.
    void setListName(const QString& name) { m_listName = name; }

    JoinRun& run() const { return *m_run; }
    bool isRunning() const;

    void cmdStart_Click();
    void cmdAbort_Click();
    void cmdExit_Click();
    void lblSetAsDefaultFormat_Click();
    void SetDefaultFormatEna();
    void cmdEditScen_Click();
    void cmdEditBridge_Click();
    void cmdSelectPath_Click();
    void lblOpenDestinationDestinationFolder_Click();
    void lblError_Click();
    void cTabControl1_Click(int index);
    void AddToLog(const QString& text);
    void DoEndEvents();
    // Selects the first entry that contains `sTxt` (exact letter case), else the second entry.
    static void SelectCbo(QComboBox* cCbo, const QString& sTxt);
    // Which stage label is bold; none after the end of a run.
    void showStage(int stage);

    QWidget* TabProperties = nullptr;
    QTabBar* cTabControl1 = nullptr;
    QComboBox* txtToPath = nullptr;
    QPushButton* cmdSelectPath = nullptr;
    LinkLabel* lblOpenDestinationDestinationFolder = nullptr;
    QComboBox* cboBridges = nullptr;
    QPushButton* cmdEditBridge = nullptr;
    QComboBox* cboScens = nullptr;
    QPushButton* cmdEditScen = nullptr;
    LinkLabel* lblSetAsDefaultFormat = nullptr;
    LinkLabel* lblScenInfo = nullptr;
    QLineEdit* txtJoinedFileName = nullptr;
    // The items are parts of one recording, read as one (parts that continue one MPEG stream
    // are found without it).
    QCheckBox* chkAsOne = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblBridge = nullptr;
    QLabel* lblJoining = nullptr;
    QLabel* lblConverting = nullptr;

signals:
    void mainCaptionChanged(const QString& caption);
    void mainConvertEnabled(bool enabled);
    void closeApplicationRequested();

protected:
    // Not while the run is still on, though Exit comes back at once after Abort.
    bool mayClose() const override;
    // The last run's own folder goes with the window.
    void closing() override;

private:
    g_frmVideoJoiner(ConvertPort* control, std::unique_ptr<ConvertPort> ownedControl, RunItems* items,
                     std::unique_ptr<RunItems> ownedItems, QWidget* parent);
    void buildWindow();
    void connectRun();
    void LoadWindow();
    void readScenarios(JoinSettings& settings);
    void setMainCaption(const QString& caption);

    std::unique_ptr<ConvertPort> m_ownedControl;
    std::unique_ptr<RunItems> m_ownedItems;
    RunItems& m_items;
    JoinRun* m_run = nullptr;
    QStackedWidget* m_panels = nullptr;
    QWidget* m_picTitle = nullptr;
    QPointer<QWidget> m_mainWindow;
    // "Set as default" leaves the main window's list as it is when it lacks the name.
    ScenarioChoice m_scenario{this, ScenarioChoice::MissingName::Left};
    QString m_listName;
    std::shared_ptr<void> m_sleepInhibitor;
};

} // namespace rb::gui
