#pragma once
// The items lists and the open list, as the main window shows them: at the left the tree of
// lists (cTreeView1 under its title strip, with the toolbar tlbrProjects), beside it the
// items grid cGrid1 with the empty-list panel picEmptyMsg over it. The tree panel shows only
// in editions with the lists tree; it is built and works in every edition, so without it
// the window works on the first list.
#include "core/lists/ItemsList.h"

#include <QWidget>

#include <memory>
#include <vector>

class QFileSystemWatcher;
class QFrame;
class QLabel;
class QProgressBar;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace rb::gui {

class cGrid;
class g_frmDirProperties;

class ListsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit ListsPanel(QWidget* parent = nullptr);

    cGrid* grid() const { return m_grid; }
    QTreeWidget* tree() const { return m_tree; }
    QWidget* treePane() const { return m_treePane; }
    QToolBar* projectsToolbar() const { return m_tlbrProjects; }
    QLabel* listNameLabel() const { return m_lblListName; }
    QFrame* emptyMessage() const { return m_picEmptyMsg; }
    QLabel* addOrDragLabel() const { return m_lblAddorDrag; }
    // The progress bar shown while a list loads; the main window puts it in its status bar.
    QProgressBar* statusProgressBar() const { return m_prgStatus; }
    // Created on first use.
    g_frmDirProperties* propertiesWindow();

    // The lists folder the tree was built from.
    QString listsFolder() const { return m_dir; }
    QTreeWidgetItem* rootNode() const;
    QTreeWidgetItem* selectedNode() const;
    QString nodeKey(const QTreeWidgetItem* node) const;
    // The file of the open list; empty while the root is selected.
    QString SelectedListPath() const;
    // The list open in the grid; nullptr while the root is selected. A run that started on
    // it may keep it after another list opens; opening its file again then shows that same
    // list, with the run's progress (opening the list shown reads its file afresh).
    const std::shared_ptr<ItemsList>& currentList() const { return m_open; }
    // Makes sure a list is open to take items: with the root selected, the first list opens,
    // or a new one is made when there is none. False when no list could be had.
    bool EnsureListOpen();

    // Rebuilds the tree from the items lists folder and selects its first list. From then on
    // the tree follows the folder: lists another process makes there (reelbatch-cli) come in,
    // and those it removes go, all but the open one.
    void setTree();
    // Brings the tree in line with the lists folder now (the folder's watcher calls it).
    void SyncTreeWithFolder();
    // Start-up: builds the tree and opens its first list.
    void OpenFirstList();
    bool IsMainNode(const QString& key) const;
    // Opens the clicked list, or empties the grid for the root.
    void cTreeView1_NodeClick(QTreeWidgetItem* node);
    // Fills the grid from the list file of a node (not the root).
    void LoadListFile(QTreeWidgetItem* node);
    // Writes every row of the open list to its file, replacing it. What another process
    // wrote into the file since it was read is taken in first (and shown), so a save never
    // undoes another process's change; a list that could not be read is never written over.
    // False when nothing was saved: with the root selected quietly, otherwise the user is
    // told why, and the rows stay as they are.
    bool SaveGridToFile();
    // The same for any list this panel opened (the one a run converted, say); a list whose
    // file was removed is not saved, and nothing is said.
    bool SaveList(const std::shared_ptr<ItemsList>& list);
    // Brings in what another process changed in the open list's file, if anything. The
    // list's file watcher calls it too; true when the grid changed.
    bool ReloadIfChangedOnDisk();
    void ShowListProperties(QTreeWidgetItem* node);

    // The empty-list panel shows only while this allows it (a very low window hides it).
    void SetEmptyMessageAllowed(bool allowed);
    // Shows the empty-list panel exactly when the grid has no rows (and there is room).
    void RefreshEmptyMessage();
    // Shows or hides the tree panel by the edition's lists-tree switch.
    void ApplyEdition();
    // The title strip above the tree takes the options' colours.
    void ApplyTitleLook();

public slots:
    // Runs a list command by its key; false for keys that are not list commands.
    bool RunCommand(const QString& key);
    void NewItemsList();
    void RenameItemsList();
    void RemoveItemsList();
    void ItemsListProperties();

signals:
    // A list was opened into the grid (its rows may be none): the item count, total time
    // and information panel follow the grid now.
    void ListLoaded();
    // The root was clicked and the grid emptied.
    void GridCleared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* ev) override;
    void showEvent(QShowEvent* ev) override;

private:
    QTreeWidgetItem* addListNode(const QString& path, const QString& name);
    QTreeWidgetItem* findNode(const QString& key) const;
    void selectNode(QTreeWidgetItem* node);
    void showEmptyMessage(bool show);
    void placeEmptyMessage();
    // The lists of a file still alive from earlier openings: the one shown, and any a run
    // still holds.
    std::vector<std::shared_ptr<ItemsList>> openedLists(const QString& path);
    // Shows the list in the grid and follows its reloads; nullptr shows an empty grid.
    void setOpenList(std::shared_ptr<ItemsList> list);
    // After another process changed the open list's file.
    void onReloaded();
    // Widens the tree pane so the list names show whole (within reason).
    void fitTreeWidth();
    void watchFolder();

    QString m_dir;
    QSplitter* m_splitter = nullptr;
    QWidget* m_treePane = nullptr;
    QWidget* m_picTitleProject = nullptr;
    QLabel* m_lblListName = nullptr;
    QTreeWidget* m_tree = nullptr;
    QFrame* m_froTreeControl = nullptr;
    QToolBar* m_tlbrProjects = nullptr;
    cGrid* m_grid = nullptr;
    QFrame* m_picEmptyMsg = nullptr;
    QLabel* m_lblAddorDrag = nullptr;
    QProgressBar* m_prgStatus = nullptr;
    g_frmDirProperties* m_properties = nullptr;
    QFileSystemWatcher* m_folderWatcher = nullptr;
    std::shared_ptr<ItemsList> m_open;
    // Every list this panel opened that is still alive somewhere.
    std::vector<std::weak_ptr<ItemsList>> m_opened;
    bool m_selecting = false;
    bool m_emptyWanted = false;
    bool m_emptyAllowed = true;
    bool m_treeFitted = false;
};

} // namespace rb::gui
