#pragma once
// The audio CD burner: converts every item of the list into a WAV track in the temporary
// folder (the destination's "tmpcd/") and burns the tracks, in list order, as an audio CD on
// the chosen drive, or into a BIN/CUE image with the image drive. The run is a BurnRun (the
// run machine with the burner's plan) driving the window's conversion control and its
// cAudioBurner; the window shows what the run reports and what the drive holds.
#include "gui/convert/RunWindow.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QComboBox;
class QLabel;
class QMediaPlayer;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QWidget;

namespace rb {
class BurnRun;
class ConvertPort;
class RunItems;
class cAudioBurner;
} // namespace rb

namespace rb::gui {

class LinkLabel;

class g_frmVideoCDBurner : public RunWindow {
    Q_OBJECT
public:
    // Burns the items of `items` with `control` and `burner` (a burner that scans this
    // machine's drives when none is given); the window owns all three.
    g_frmVideoCDBurner(std::unique_ptr<ConvertPort> control, std::unique_ptr<RunItems> items,
                       std::unique_ptr<cAudioBurner> burner = nullptr, QWidget* parent = nullptr);
    ~g_frmVideoCDBurner() override;

    void setMainWindow(QWidget* main);
    // The main window's destination box: Start takes its text as it stands then (the folder
    // made when missing, as a conversion's), and the window shows it meanwhile. Without one the
    // window keeps to the newest folder of the destination history.
    void setMainDestination(QComboBox* destination);
    // The data size display: the items' total playing time against an 80-minute disc.
    void SetDataSize(int totalSeconds, int itemCount);
    bool isRunning() const;
    BurnRun& run() const { return *m_run; }
    cAudioBurner& burner() const { return *m_burner; }
    QString tempFolder() const { return m_tempFolder; }

    void cmdStart_Click();
    void cmdAbort_Click();
    void cmdExit_Click();
    void cboDrv_Click();
    void cmdOpenCD_Click();
    void cmdClose_Click();
    void lblOpenDestinationDestinationFolder_Click();
    void lblError_Click();
    void cTabControl1_Click(int index);
    void AddToLog(const QString& text);
    void DoEndEvents();
    void StartTurnOffCountdown(int lNumOfSec);

    QWidget* TabProperties = nullptr;
    QTabBar* cTabControl1 = nullptr;
    QComboBox* txtToPath = nullptr;
    QComboBox* cboDrv = nullptr;
    QComboBox* cboSpeed = nullptr;
    QPushButton* cmdOpenCD = nullptr;
    QPushButton* cmdClose = nullptr;
    LinkLabel* lblOpenDestinationDestinationFolder = nullptr;
    QLabel* lblDiskSize = nullptr;
    QLabel* lblDiskCapacity = nullptr;
    QLabel* lblState = nullptr;
    QLabel* lblDataSize = nullptr;
    QProgressBar* prgSize = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblToPath = nullptr; // where the images and the tracks go

signals:
    void mainCaptionChanged(const QString& caption);
    // The turn-off countdown asked the system to shut down: the main window closes now.
    void closeApplicationRequested();

protected:
    // The drives, the track files and the empty temporary folder go with the window.
    void closing() override { cleanUp(); }

private:
    void buildWindow();
    void connectRun();
    void LoadWindow();
    // Enabled while no run goes on and the burner is not searching or reading.
    void enableDriveControls();
    void fillDrives();
    void showDrive(int drive);
    // `text` in green, or `problem` in red and bold when there is one.
    void showState(const QString& text, const QString& problem);
    void setMainCaption(const QString& caption);
    // The destination Start would take now, ending with "/".
    QString destinationNow() const;
    // Images and the temporary folder go into `dest` from now on.
    void useDestination(const QString& dest);
    // Release the drives and remove the track files of the window's last run.
    void cleanUp();

    std::unique_ptr<ConvertPort> m_control;
    std::unique_ptr<RunItems> m_items;
    std::unique_ptr<cAudioBurner> m_burner;
    bool m_readAgain = false; // the drive was picked again while a read went on
    BurnRun* m_run = nullptr;
    QString m_tempFolder;
    QStackedWidget* m_panels = nullptr;
    QWidget* m_picTitle = nullptr;
    QPointer<QWidget> m_mainWindow;
    QPointer<QComboBox> m_mainDestination;
    std::shared_ptr<void> m_sleepInhibitor;
};

} // namespace rb::gui
