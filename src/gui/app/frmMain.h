#pragma once
#include "ItemInfoTable.h"
#include "core/convert/ConvertPort.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolBar;
class QToolButton;
class QWindow;

namespace rb {
class cVideo;
}

namespace rb::gui {

class cGrid;
class ListsPanel;
class PlayerPanel;
class LinkLabel;
class TitleStrip;
class g_frmVideoConverter;
class g_frmMicRecorder;
class gavs_frmMain;
class g_frmVideoJoiner;
class g_frmVideoSplitter;
class g_frmVideoCDBurner;

// Set when the user confirms the exit question.
extern bool AppExiting;

// The main window: the items list, the scenario choice and every command of the program. Its
// members are defined by job: frmMain.cpp (making, loading, look), frmMainMenus (menus, top
// toolbar), frmMainLayout (panels), frmMainCommands (every command by its key), frmMainItems
// (the items grid), frmMainPlayer, frmMainTools (the windows it opens) and frmMainClose (the
// exit question, the session's end, saving).
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Runs the loading steps, reporting each on the splash.
    void LoadWindow();

    QComboBox* scenarioCombo() const { return m_cboScens; }
    QComboBox* destinationCombo() const { return m_txtToPath; }
    ListsPanel* lists() const { return m_lists; }
    cGrid* grid() const;
    QTableWidget* infoGrid() const { return m_cGridInfo; }
    QMenu* popup(const QString& name) const;
    // The action of a command key; nullptr when the edition does not offer it.
    QAction* action(const QString& key) const;

    // Every command ends here, by its key.
    void m_cMenu_Click(const QString& key);
    // The "Adding..." routine for a list of full paths; returns when the adding is done.
    void AddVideoFilesToList(const QStringList& paths);
    void AddLocalFiles();
    void RemoveSelectedItems();
    void SetAllMarks(bool markAll);
    bool AnyItemMarked() const;
    // The empty-list check: false when the list is (and stays) empty.
    bool CheckListNotEmpty();

    // The preview player of the right-hand panel, on the current item.
    PlayerPanel* player() const { return m_player; }
    void PlayStart();
    void PlayPause();
    void PlayStop();
    // Opens the item properties window on the current item, modal, on a tab ("Range",
    // "IDv Tags"; the one last shown when empty).
    void ShowItemProperties(const QString& tab = QString());

    void DisplayGridInfoStatusBar();
    // The list's total time as the status bar shows it: "00:00:00", "01:02:05", "100:00:00".
    QString TotalTimeText() const;
    void GetFileInfoToGridInfo(bool bDoItAnyWay);
    QString statusText(int panel) const;

    // Opens the options window modally at a page; returns true when OK stored the options.
    bool ShowOptions(const QString& page = QStringLiteral("General"));
    void ShowNotes();
    void ShowCamera();
    // Opens the audio recorder, not modal.
    g_frmMicRecorder* ShowAudioRecorder();
    // Opens the effects window, not modal; with a script, its lists are loaded from it first.
    gavs_frmMain* ShowVideoEffects(const QString& script = QString());
    void ShowAbout();
    void ShowHelp();
    // Applies the view options of g_Options (colours, grid look, title strips, the player).
    void ApplyViewOptions();
    // The View menu's "Display player": shows or hides the preview player and stores the
    // choice as the option of the same name, on a worker (the store may be locked a while).
    void SetDisplayPlayer(bool on);

    // The converter window of the latest opening (nullptr before the first).
    g_frmVideoConverter* converter() const;
    // A new converter window for this opening; the running one while a run is on.
    g_frmVideoConverter* openConverter();
    // A new joiner window for this opening (shown modal by the "Joiner" command).
    g_frmVideoJoiner* openJoiner();
    // A new splitter window for this opening; the running one while a run is on.
    g_frmVideoSplitter* openSplitter();
    g_frmVideoCDBurner* openBurner();
    void cmdConvert_Click();
    void cmdAbort_Click();
    void OpenScenarioEditor();

    // Closes without the exit question (after a shutdown request).
    void CloseWithoutAsking();
    // The exit step for an end the user did not ask for here (a termination signal, the
    // desktop session's end): no question; running work is stopped as Abort stops it and
    // waited for, the window's size, the scenario and the lists are saved, every window
    // closes and the program ends with 0.
    void EndSession();
    // The height of the first start, in twips: the preview player at its full size over the
    // whole information grid.
    static constexpr int kFirstHeightTwips = 11100;
    // True once the window has begun to close for good.
    bool closing() const { return m_closing; }
    // What the exit step saves, saved now (the session manager's save request).
    void SaveSession();

protected:
    void closeEvent(QCloseEvent* ev) override;
    void showEvent(QShowEvent* ev) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* ev) override;

private:
    void buildMenus();
    void buildTopToolbar();
    void buildLayout();
    QWidget* buildBottomPanel();
    QAction* addCommand(QMenu* menu, const QString& caption, const QString& key, int icon = -1);
    void moveRow(const QString& key);
    void toggleMarkAt(int row);
    void onGridMouse(int button);
    void saveAtExit();
    void afterTopClick();
    // The top toolbar's "Edit": the item's edit menu at the button, when there are items.
    void showItemEditMenu();
    QString currentSource() const;
    int totalSeconds() const;

    ListsPanel* m_lists = nullptr;
    TitleStrip* m_picTitle = nullptr;
    QLabel* m_lblTitle = nullptr;
    ItemInfoTable* m_cGridInfo = nullptr;
    QToolBar* m_tlbrTop = nullptr;
    QToolButton* m_cmdTopEdit = nullptr;
    PlayerPanel* m_player = nullptr;
    QToolBar* m_tlbrList = nullptr;
    QToolBar* m_cControlToolBar = nullptr;
    QComboBox* m_txtToPath = nullptr;
    QComboBox* m_cboScens = nullptr;
    QPushButton* m_cmdConvert = nullptr;
    QPushButton* m_cmdAbort = nullptr;
    QPushButton* m_cmdWizard = nullptr;
    QPushButton* m_cmdEditScen = nullptr;
    QList<LinkLabel*> m_links;
    QLabel* m_status[3] = {nullptr, nullptr, nullptr};
    QMap<QString, QAction*> m_actions;
    QMap<QString, QMenu*> m_popups;
    QMenu* m_toolsMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_mnuDisplayPlayer = nullptr;
    QSplitter* m_playerSplit = nullptr;
    bool m_displayPlayerSaving = false;
    QPointer<g_frmVideoConverter> m_converter;
    QPointer<g_frmVideoJoiner> m_joiner;
    QPointer<g_frmVideoSplitter> m_splitter;
    QPointer<g_frmVideoCDBurner> m_cdBurner;
    bool m_closing = false;
    bool m_asking = false;
    bool m_ending = false;
    QPointer<QWindow> m_watchedWindow;
    bool m_askOnClose = true;
    int m_infoRow = 0;
    QString m_infoFile;
};

} // namespace rb::gui
