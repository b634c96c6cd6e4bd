#pragma once
// The camera control: the devices' names, connecting with the live preview drawn in its own
// area, the driver dialogs, and capturing into an AVI until the preview is clicked. Errors
// come as CaptureError with a code and a plain text. The work is a CameraConnection's.
#include "core/capture/CameraConnection.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

namespace rb::gui {

class cVidCam : public QWidget {
    Q_OBJECT
public:
    explicit cVidCam(QWidget* parent = nullptr);

    QStringList DriverNames();
    void ConnectDriver(qint32 index);
    void DisconnectDriver();
    void SetCaptureFile(const QString& path);
    void ShowFormatDialog();
    void ShowSourceDialog();
    void ShowCompressionDialog();
    void ShowAudioFormatDialog();
    // The nine values of a capture; this control reads the fourth (whether to take sound)
    // and takes its frame rate, picture and sound from its dialogs' choices.
    void StartCapture(int rate, bool b1, int limit, bool includeAudio, bool b2, bool b3, bool b4, bool b5,
                      int n);
    void StopCapture();

    CameraConnection& connection() { return m_conn; }
    const QString& captureFile() const { return m_captureFile; }
    const QImage& picture() const { return m_picture; }
    // Pictures drawn since connecting.
    qint64 picturesShown() const { return m_shown; }

signals:
    void CaptureError(qint32 code, const QString& text);
    void CaptureStarted(const QString& path);
    void CaptureEnded(const QString& path, bool written);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* ev) override;

private:
    bool needDevice();

    CameraConnection m_conn;
    std::vector<media::CaptureDevice> m_devices;
    QString m_captureFile;
    QImage m_picture;
    qint64 m_shown = 0;
};

} // namespace rb::gui
