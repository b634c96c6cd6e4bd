#pragma once
#include "core/settings/AppOptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QAudioOutput;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace rb::gui {

class ColorSwatch;
class LinkLabel;

// The options window: four pages (General, Events, View, IDv Tags) over the stored options.
class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget* parent = nullptr);
    ~frmOptions() override;

    // Reads every stored option into the controls and g_Options, and applies the view options.
    void GetOptions();
    // Shows the page whose name is given ("General", "Events", "View", "IDv Tags").
    void OpenPage(const QString& name);
    QString currentPage() const;

    // What the colour swatches do after the colour dialog; public so tests can choose.
    void chooseAppColor(qint32 value);
    void chooseTextColor(qint32 value);
    // The sound file chosen by "Add".
    void chooseSound(const QString& fullPath);

    // Stores the options off the UI thread; the window closes once they are stored. When the
    // store cannot take them the user is told and the window stays open with their choices.
    void cmdOK_Click();
    void cmdCancel_Click();
    bool isSaving() const { return m_saving; }

signals:
    // The stored items list folder changed: the lists tree is rebuilt from it.
    void itemsMainDirChanged(const QString& dir);
    // The options were stored and read again: windows re-apply their view options.
    void optionsApplied();
    // The text colour was picked: the main window shows it at once.
    void textColorPicked(qint32 value);
    // A save started by OK ended: stored, or not (the window then stays open).
    void saveFinished(bool stored);

protected:
    // Closing the window, by any button, stops a sound still playing.
    void done(int result) override;

private:
    void buildUi();
    QWidget* buildGeneralPage();
    QWidget* buildEventsPage();
    QWidget* buildViewPage();
    QWidget* buildTagsPage();
    void HideAllPages();
    void nodeClick(QTreeWidgetItem* node);
    void chkPlaySound_Click();
    void cmdAddSound_Click();
    void cmdTestSound_Click();
    void stopSound();
    void applyTitleColours(qint32 back, qint32 text);
    AppOptions fromControls() const;
    void setSaving(bool saving);
    void saveEnded(const AppOptions& o, StoreResult result);

    bool m_saving = false;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QTreeWidget* m_tree = nullptr;
    QWidget* m_picTitle = nullptr;
    QLabel* m_lblTitle = nullptr;
    QList<QWidget*> m_pages;
    // General
    QComboBox* m_txtToPath = nullptr;
    QCheckBox* m_chkOpenAddMenu = nullptr;
    QComboBox* m_cboItemsAtOnce = nullptr;
    QCheckBox* m_chkDisplaySplash = nullptr;
    QCheckBox* m_chkCloseAddWindow = nullptr;
    QRadioButton* m_ptnDirectShow = nullptr;
    QRadioButton* m_ptnFFMpeg = nullptr;
    // Events
    QCheckBox* m_chkPlaySound = nullptr;
    QLineEdit* m_txtPlayAtEnd = nullptr;
    QString m_soundPath; // the full path behind the sound box
    QPushButton* m_cmdAddSound = nullptr;
    QPushButton* m_cmdTestSound = nullptr;
    QCheckBox* m_chkNoticeApp = nullptr;
    QPlainTextEdit* m_txtAppNotice = nullptr;
    QCheckBox* m_chkOpenDestFolder = nullptr;
    QCheckBox* m_chkTurnOffComputer = nullptr;
    // View
    QCheckBox* m_chkDisplayTitle = nullptr;
    QCheckBox* m_chkDisplayPlayer = nullptr;
    QCheckBox* m_chkDisplayGridHotTrack = nullptr;
    QCheckBox* m_chkDisplayGridLine = nullptr;
    ColorSwatch* m_picColor = nullptr;
    ColorSwatch* m_picTextColor = nullptr;
    // IDv Tags
    QLineEdit* m_txtIDvTitle = nullptr;
    QLineEdit* m_txtIDvAuthor = nullptr;
    QLineEdit* m_txtIDvComment = nullptr;
    QLabel* m_lblTagsExplanation = nullptr;

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
};

} // namespace rb::gui
