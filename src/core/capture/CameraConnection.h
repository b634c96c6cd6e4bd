#pragma once
// A connection to one capture device, for a window or the command line: the device's work
// runs as a job (reading, the preview pictures, the capture's file) and its events come on
// the owner's thread as signals. The camera window's control and `reelbatch-cli capture` both
// capture through this.
#include "core/ownerthread/OwnerJob.h"
#include "media/capture/CameraSession.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace rb {

class CameraConnection : public QObject {
    Q_OBJECT
public:
    explicit CameraConnection(QObject* parent = nullptr);
    ~CameraConnection() override;

    // The capture devices of this machine, in driver order (read anew each time).
    static std::vector<media::CaptureDevice> Devices();

    // Connects to a device and starts its pictures; false when it is no device. A device
    // still winding down from the last connection is connected to once it has.
    bool connectTo(const media::CaptureDevice& device);
    // Ends the connection; a capture running is ended first and keeps what it wrote.
    void disconnectDevice();
    bool isConnected() const { return m_connected; }
    const media::CaptureDevice& device() const { return m_device; }

    // What the next capture is made with; the driver dialogs change it.
    media::CameraSettings& settings() { return m_settings; }
    // The mode the device was opened in.
    media::CameraMode openMode() const;

    // False (and an error signal) when no device is connected or a capture runs.
    bool startCapture(const QString& path);
    void stopCapture();
    bool isCapturing() const { return m_capturing; }

    std::shared_ptr<const media::PreviewImage> takeFrame();

signals:
    void frameReady();
    void captureStarted(const QString& path);
    // `written`: the file holds the capture (all of it, or up to a failure told in `error`).
    void captureEnded(const QString& path, bool written, const QString& error, double seconds);
    void captureError(int code, const QString& text);
    void disconnected();

private:
    void start();

    media::CaptureDevice m_device;
    media::CameraSettings m_settings;
    std::shared_ptr<media::CameraSession> m_session;
    bool m_connected = false;
    bool m_capturing = false;
    bool m_pending = false; // a connect waits for the last connection's end
    ownerthread::OwnerJob m_job{this};
};

} // namespace rb
