#pragma once
// The effects window: a list of video files and a list of effect lines, turned into an
// effects script (.avs) that is saved, played in the program's own preview ("Run"), or added
// to the main window's items list. The script's text is core/effects/AvsScript's; the lists
// live only as long as the window.
#include <QIcon>
#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class QStatusBar;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace rb::gui {

class cGrid;
class gavs_frmFilters;
class TitleStrip;

class gavs_frmMain : public QWidget {
    Q_OBJECT
public:
    explicit gavs_frmMain(QWidget* parent = nullptr);
    ~gavs_frmMain() override;

    // The adding routine that takes the saved script into the main window's list.
    void setAddToList(std::function<void(const QStringList&)> add) { m_addToList = std::move(add); }

    // Set by the effect editor at each confirmed AudioDub effect; picks the return line.
    bool g_bAudioDubEx = false;

    // The script of the two lists as they stand; writes nothing.
    QString CreateAVS() const;
    // Loads both lists from a script and returns its text (each line followed by CR LF).
    QString GetAVSFile(const QString& sFile);
    static int GetIconEffectIdByName(const QString& sName);
    // The window's image list: the effect kinds' pictures by their numbers (17, 19, 21 to 30).
    static QIcon EffectImage(int number);
    // Whether the program can run the scripts it writes: its own script reader is built in.
    static bool IsAviSynthInstalled();

    // The source paths of the video list, in order (column 8 of each row).
    QStringList VideoSources() const;
    QStringList EffectLines() const;

    // Video list commands.
    void AddVideoFiles();
    void AddVideoPaths(const QStringList& paths);
    void RemoveSelectedVideos();
    void MoveVideoRow(int direction);
    void tlbrTop_ButtonClick(int index);
    // Effects list commands.
    void cToolbar1_ButtonClick(int index);
    void RemoveSelectedEffects();
    // The effect editor in add mode at a page, or in edit mode on the current row's line;
    // modal or not.
    gavs_frmFilters* OpenEffectEditor(const QString& page, bool modal);
    gavs_frmFilters* EditCurrentEffect(bool modal);
    // What the editor's OK does with its line.
    void ApplyEffectLine(const QString& line, int icon, bool edit);
    // "Run": writes the working script and plays it in a preview window.
    void cmdRun_Click();
    // "Save As AVS" and "Add" once the save dialog gave a path ("" for Cancel).
    bool SaveScriptAs(const QString& path);
    void cmdSaveAs_Click();
    void cmdAdd_Click();
    void AddWithPath(const QString& path);
    void ShowRequirementsHelp();
    void ShowHelpPage(const QString& page);

    cGrid* cGrid1 = nullptr;
    QTableWidget* cGrid2 = nullptr;
    QMenu* mnuEffects = nullptr;
    QStatusBar* sbStatusBar = nullptr;
    QWidget* picMsg = nullptr;
    QWidget* picEmptyMsg = nullptr;
    QWidget* picEmptyEffects = nullptr;
    QTimer* tmrMsg = nullptr;
    QTimer* tmrDisplayEffectsMenu = nullptr;

protected:
    void resizeEvent(QResizeEvent* ev) override;

private:
    void buildWindow();
    void buildEffectsMenu();
    void tmrMsg_Timer();
    void refreshHints();
    void placeHints();
    void setEffectRow(int row, const QString& line);
    QString choosePath(); // the save dialog of "Save As AVS" and "Add", with its question

    TitleStrip* m_picTitle = nullptr;
    QLabel* m_lblTitle = nullptr;
    QToolBar* m_tlbrTop = nullptr;
    QToolBar* m_cToolbar1 = nullptr;
    QToolButton* m_effectsButton = nullptr;
    std::function<void(const QStringList&)> m_addToList;
};

} // namespace rb::gui
