#pragma once
// The "Camera Capture" window: previews a capture device, records it into an AVI file and
// hands the file to the main window's items list.
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rb::gui {

class LinkLabel;
class cVidCam;

class g_frmCamera : public QWidget {
    Q_OBJECT
public:
    // `addFiles` is the shared adding routine of the list the captured file goes to.
    g_frmCamera(QWidget* owner, std::function<void(const QStringList&)> addFiles);

    // The per-user setting of the destination file, and its first value.
    static QString CaptureFileSetting();
    static QString DefaultCaptureFile();

    void lblConnect_Click();
    void lblDisconnect_Click();
    void lblSelectFile_Click();
    void cmdCapture_Click();
    void cmdAdd_Click();
    void cmdHelp_Click();
    void cVidCam1_CaptureError(qint32 code, const QString& text);

    bool connected() const { return m_connected; }
    const QString& lastCaptureFile() const { return m_lastCaptureFile; }
    cVidCam* camera() const { return cVidCam1; }

protected:
    void closeEvent(QCloseEvent* ev) override;

private:
    void buildWindow();
    void LoadWindow();
    void applyLook();

    std::function<void(const QStringList&)> m_addFiles;
    bool m_connected = false;
    bool m_loading = false;
    QString m_lastCaptureFile;

    QWidget* m_picTitle = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblDescription = nullptr;
    cVidCam* cVidCam1 = nullptr;
    QComboBox* cboDrivers = nullptr;
    LinkLabel* lblConnect = nullptr;
    LinkLabel* lblDisconnect = nullptr;
    LinkLabel* lblSelectFile = nullptr;
    QPushButton* cmdFormat = nullptr;
    QPushButton* cmdSource = nullptr;
    QPushButton* cmdCompression = nullptr;
    QPushButton* cmdAudioFormat = nullptr;
    QPushButton* cmdCapture = nullptr;
    // What the capture is doing, and the file it wrote when it is over.
    QLabel* lblStatus = nullptr;
    QCheckBox* chkIncludeAudio = nullptr;
    QLineEdit* txtFile = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdHelp = nullptr;
};

} // namespace rb::gui
