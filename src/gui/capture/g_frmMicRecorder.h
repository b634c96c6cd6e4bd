#pragma once
#include "core/capture/cWave.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;

namespace rb::gui {

class TitleStrip;

// The audio recorder: records from a sound input device into a WAV file, plays a WAV file back
// and hands the file to the main window's list. Every operation writes a line to its log.
class g_frmMicRecorder : public QWidget {
    Q_OBJECT
public:
    explicit g_frmMicRecorder(QWidget* parent = nullptr);
    ~g_frmMicRecorder() override;

    // The adding routine that takes the file into the main window's list.
    void setAddToList(std::function<void(const QStringList&)> add) { m_addToList = std::move(add); }

    void cmdRecord_Click();
    void cmdStopRec_Click();
    void cmdPauseIn_Click();
    void cmdUnPauseIn_Click();
    void cmdPlay_Click();
    void cmdStop_Click();
    void cmdPauseOut_Click();
    void cmdUnPauseOut_Click();
    void cmdPath_Click();
    // What "..." does with the file the save dialog gave.
    void TakeChosenDestination(const QString& path);
    void cmdAdd_Click();
    void cmdHelp_Click();

    // The format record as the three lists stand.
    WaveFormat BuildFormat() const;
    // The log as it was written: one line per operation, each ended by CR LF.
    const QString& LogText() const { return m_log; }
    cWave* wave() const { return m_wave; }

    QComboBox* cboDevices;
    // Shown while there is no sound input, saying what to do about it.
    QLabel* lblNoDevice;
    QLineEdit* txtAudioFile;
    QComboBox* cboBitPerSample;
    QComboBox* cboSamplesPerSec;
    QComboBox* cboChannels;
    QProgressBar* prgMeter;
    QSlider* cSlider1;
    QLabel* lblCurrentPositionSec;
    QLabel* lbTotalLengthSec;
    QPlainTextEdit* txtResults;
    QTimer* tmSlider;

protected:
    void closeEvent(QCloseEvent* ev) override;

private:
    void buildWindow();
    void LoadWindow();
    void applyLook();
    void AddToLog(const QString& message);
    // Fills the device list from the inputs there are now, keeping the chosen one when it is
    // still there.
    void FillDevices();
    void tmSlider_Timer();

    cWave* m_wave;
    TitleStrip* m_picTitle = nullptr;
    QLabel* m_lblTitle = nullptr;
    QLabel* m_lblRecordTime = nullptr;
    QTimer* m_recordClock = nullptr;
    QTimer* m_devicePoll = nullptr;
    QStringList m_shownDevices; // the ids of the inputs the list shows
    WaveFormat m_format;
    QString m_log;
    std::function<void(const QStringList&)> m_addToList;
};

} // namespace rb::gui
