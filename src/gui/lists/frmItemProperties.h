#pragma once
// The item properties window: one item of the main window's list at a time, with its media
// information, the range to convert (the whole file, a stretch by time or a size limit) and
// the three tags written into the output. Back and next walk through the items without
// closing the window. What is applied is checked first, written into the item's cells and
// saved with the list.
#include "core/lists/ItemsList.h"

#include <QDialog>
#include <QTime>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;

namespace rb::gui {

class cGrid;
class LinkLabel;

class frmItemProperties : public QDialog {
    Q_OBJECT
public:
    // Shows the item of the grid's current row. `save` writes the list after an apply (and
    // tells the user when it cannot).
    frmItemProperties(cGrid* grid, std::function<bool()> save, QWidget* parent = nullptr);

    // The grid row shown, and the row counter of the back and next buttons.
    qint32 lItem = 0;
    qint32 l_lGridRowNum = 0;

    // Fill the information tab and the time pickers, the tag boxes, and the range controls
    // from the row shown.
    void GetFileInfo();
    void SetIDvTags();
    void GetRangeOptions();
    // Shows the tab of a key: "Information", "Range" or "IDv Tags".
    void SelectTab(const QString& key);
    QString CurrentTab() const;
    // Writes the window's range and tags into the item and saves the list. False, with the
    // message shown and the item as it was, when an entry is refused.
    bool ApplyChanges();

    void cmdOK_Click();
    void cmdApply_Click();
    void cmdBack_Click();
    void cmdNext_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildInfoTab();
    void buildRangeTab();
    void buildTagsTab();
    // Shows a row: at the start, and on back and next (which make it the grid's current row).
    void loadRow(int row, bool moving);
    void setRangeEnabledStates();
    // Choosing a range option or clicking into a tag box.
    void choiceMade();
    // An entry was edited by the user (not while a row loads).
    void edited();
    void moveBy(int step);
    // The "Total Time:" value as a time of day; invalid when it cannot be one.
    QTime totalTime() const;
    void setPickerTime(QTimeEdit* picker, int seconds);

    cGrid* m_grid;
    std::shared_ptr<ItemsList> m_list;
    std::function<bool()> m_save;
    ItemId m_id = 0;
    bool m_loading = false;
    bool m_placed = false;

public:
    QTabWidget* cTabControl1 = nullptr;
    LinkLabel* lblFileName = nullptr;
    QLabel* lblTotalTime = nullptr;
    QLabel* lblVideoCodec = nullptr;
    QLabel* lblVideoResolution = nullptr;
    QLabel* lblVideoFPS = nullptr;
    QLabel* lblBitrate = nullptr;
    QLabel* lblAudioCodec = nullptr;
    QLabel* lblAudioSample = nullptr;
    QLabel* lblAudioBitrate = nullptr;
    QLabel* lblAudioChannels = nullptr;
    QRadioButton* ptnAllFile = nullptr;
    QRadioButton* ptnConvertByTime = nullptr;
    QRadioButton* ptnConvertBySize = nullptr;
    QLabel* lblStartAfter = nullptr;
    QLabel* lblUntil = nullptr;
    QLabel* lblFileSizeLimit = nullptr;
    QTimeEdit* dtStartAfter = nullptr;
    QTimeEdit* dtUntil = nullptr;
    QPushButton* cmdGoTSoStart = nullptr;
    QPushButton* cmdGoToEnd = nullptr;
    QLineEdit* txtFileSizeLimit = nullptr;
    QComboBox* cboFileSize = nullptr;
    QLineEdit* txtIDvTitle = nullptr;
    QLineEdit* txtIDvAuthor = nullptr;
    QLineEdit* txtIDvComment = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdNext = nullptr;
};

} // namespace rb::gui
