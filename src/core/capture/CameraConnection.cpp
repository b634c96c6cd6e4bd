/*
 * Connects to one capture device at a time by running a CameraSession as the job of m_job. The
 * session's frames, capture starts and ends and errors come back through CameraEvents callbacks
 * that emit signals. Connecting while a job runs only marks the connect pending and aborts the
 * job, and the shared end callback then starts the new session. The worker holds its own
 * shared_ptr to the session, so replacing m_session never frees one still running.
 */
#include "CameraConnection.h"

namespace rb {

CameraConnection::CameraConnection(QObject* parent) : QObject(parent) {}

CameraConnection::~CameraConnection() {
    // The work keeps its session until it ends, and a capture running then is ended and kept.
    if (m_session) m_session->StopCapture();
    m_job.stop();
}

std::vector<media::CaptureDevice> CameraConnection::Devices() {
    return media::ListCaptureDevices();
}

bool CameraConnection::connectTo(const media::CaptureDevice& device) {
    if (device.name.empty()) return false;
    m_device = device;
    m_connected = true;
    // A running session must end first: the job is aborted, and the ended callback starts the new
    // device because m_pending is set.
    if (m_job.running()) {
        m_pending = true;
        m_job.abort();
        return true;
    }
    start();
    return true;
}

void CameraConnection::start() {
    m_pending = false;
    // The session is built with the device and settings as they are now; later settings reach the
    // session only through StartCapture.
    auto session = std::make_shared<media::CameraSession>(m_device, m_settings);
    m_session = session;
    media::CameraEvents events;
    events.frame = [this] { emit frameReady(); };
    events.captureStarted = [this](const std::string& path) {
        m_capturing = true;
        emit captureStarted(QString::fromStdString(path));
    };
    events.captureEnded = [this](const media::CaptureResult& r) {
        m_capturing = false;
        emit captureEnded(QString::fromStdString(r.path), r.written, QString::fromStdString(r.error),
                          r.seconds);
    };
    events.error = [this](int code, const std::string& text) {
        emit captureError(code, QString::fromStdString(text));
    };
    // Serves both as the session's end report and as the job's unfinished handler, so either the
    // pending connect or disconnected follows either way.
    auto ended = [this] {
        m_capturing = false;
        if (m_pending) {
            start();
            return;
        }
        m_connected = false;
        emit disconnected();
    };
    m_job.start(
        {[session, events, ended](job::Run& run) { return session->Run(run, events, ended); }, ended});
}

void CameraConnection::disconnectDevice() {
    m_pending = false;
    m_connected = false; // at once: the device winds down on its own
    if (!m_job.running()) return;
    // The capture is stopped before the abort, as in the destructor, so its file keeps what was
    // written.
    if (m_session) m_session->StopCapture();
    m_job.abort();
}

media::CameraMode CameraConnection::openMode() const {
    return m_session ? m_session->OpenMode() : media::CameraMode{};
}

bool CameraConnection::startCapture(const QString& path) {
    // Needs a running job as well as a session, because m_session is kept after the job ends and
    // alone does not mean a device is connected.
    if (!m_job.running() || !m_session) {
        emit captureError(media::kCaptureNoDevice, QStringLiteral("No capture device is connected."));
        return false;
    }
    if (!m_session->StartCapture(path.toStdString(), m_settings)) {
        emit captureError(media::kCaptureFailed, QStringLiteral("A capture is already running."));
        return false;
    }
    return true;
}

void CameraConnection::stopCapture() {
    if (m_session) m_session->StopCapture();
}

std::shared_ptr<const media::PreviewImage> CameraConnection::takeFrame() {
    return m_session ? m_session->TakeFrame() : nullptr;
}

} // namespace rb
