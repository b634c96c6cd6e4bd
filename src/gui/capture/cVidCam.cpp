/*
 * Turns a CameraConnection's events into a preview widget. Each frame the connection reports is
 * converted to a QImage, kept as the current picture and repainted scaled onto a black background,
 * with a red REC mark while a capture runs. Device choice works from a list cached by DriverNames,
 * which ConnectDriver fills on first use. The dialog and capture calls first check that a device
 * is connected and report any problem through CaptureError. Capture start, capture end and
 * disconnect are passed on as this widget's own signals or as repaints.
 */
#include "cVidCam.h"

#include "CaptureAudioFormatDialog.h"
#include "CaptureCompressionDialog.h"
#include "CaptureFormatDialog.h"
#include "CaptureSourceDialog.h"
#include "PreviewImageQt.h"

#include <QMouseEvent>
#include <QPainter>

namespace rb::gui {

cVidCam::cVidCam(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cVidCam1"));
    setMinimumSize(320, 240);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Each frameReady takes the pending frame. A frame that does not convert is dropped, so the
    // previous picture stays on screen and picturesShown does not count it.
    connect(&m_conn, &CameraConnection::frameReady, this, [this] {
        QImage image = ToQImage(m_conn.takeFrame());
        if (image.isNull()) return;
        m_picture = std::move(image);
        ++m_shown;
        update();
    });
    connect(&m_conn, &CameraConnection::captureError, this, &cVidCam::CaptureError);
    connect(&m_conn, &CameraConnection::captureStarted, this, [this](const QString& path) {
        update();
        emit CaptureStarted(path);
    });
    // The last two values the connection sends are ignored; listeners get only the path and
    // whether anything was written.
    connect(&m_conn, &CameraConnection::captureEnded, this,
            [this](const QString& path, bool written, const QString&, double) {
                update();
                emit CaptureEnded(path, written);
            });
    // An empty picture makes paintEvent draw only the black background.
    connect(&m_conn, &CameraConnection::disconnected, this, [this] {
        m_picture = QImage();
        update();
    });
}

QStringList cVidCam::DriverNames() {
    m_devices = CameraConnection::Devices();
    QStringList names;
    for (const media::CaptureDevice& d : m_devices)
        names << QString::fromStdString(d.name);
    return names;
}

void cVidCam::ConnectDriver(qint32 index) {
    // Lets ConnectDriver work without an earlier DriverNames call. The index is checked against
    // the list as it was last read.
    if (m_devices.empty()) DriverNames();
    if (index < 0 || index >= qint32(m_devices.size())) {
        emit CaptureError(media::kCaptureNoDevice,
                          QStringLiteral("There is no capture device number %1.").arg(index));
        return;
    }
    // The count restarts with each connection, so picturesShown counts from this connect.
    m_shown = 0;
    m_conn.connectTo(m_devices[size_t(index)]);
}

void cVidCam::DisconnectDriver() {
    m_conn.disconnectDevice();
}

void cVidCam::SetCaptureFile(const QString& path) {
    m_captureFile = path;
}

// Returns false and raises kCaptureNoDevice, so each caller only has to return.
bool cVidCam::needDevice() {
    if (m_conn.isConnected()) return true;
    emit CaptureError(media::kCaptureNoDevice, QStringLiteral("No capture device is connected."));
    return false;
}

void cVidCam::ShowFormatDialog() {
    if (!needDevice()) return;
    CaptureFormatDialog dlg(m_conn.device(), m_conn.settings(), window());
    dlg.exec();
}

void cVidCam::ShowSourceDialog() {
    if (!needDevice()) return;
    CaptureSourceDialog dlg(m_conn.device(), m_conn.settings(), window());
    dlg.exec();
}

void cVidCam::ShowCompressionDialog() {
    if (!needDevice()) return;
    CaptureCompressionDialog dlg(m_conn.settings(), window());
    dlg.exec();
}

void cVidCam::ShowAudioFormatDialog() {
    if (!needDevice()) return;
    CaptureAudioFormatDialog dlg(m_conn.settings(), window());
    dlg.exec();
}

// A capture needs both a connected device and a file set by SetCaptureFile. The sound choice is
// written into the connection's settings before the start, so this capture uses it.
void cVidCam::StartCapture(int, bool, int, bool includeAudio, bool, bool, bool, bool, int) {
    if (!needDevice()) return;
    if (m_captureFile.isEmpty()) {
        emit CaptureError(media::kCaptureCannotWrite, QStringLiteral("No capture file is set."));
        return;
    }
    m_conn.settings().includeAudio = includeAudio;
    m_conn.startCapture(m_captureFile);
}

void cVidCam::StopCapture() {
    m_conn.stopCapture();
}

void cVidCam::mousePressEvent(QMouseEvent* ev) {
    // A click on the preview ends the capture.
    if (ev->button() == Qt::LeftButton && m_conn.isCapturing()) m_conn.stopCapture();
    // The base handler still runs after the capture is stopped.
    QWidget::mousePressEvent(ev);
}

void cVidCam::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_picture.isNull()) return;
    // Keeps the aspect ratio. For example, a 1280x720 picture in a 400x300 widget becomes 400x225
    // and is placed at y (300-225)/2 = 37, which leaves black bands above and below it.
    QSize size = m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_picture);
    // The REC mark is placed relative to the picture's rectangle, so it stays on the picture and
    // not on the black bands.
    if (m_conn.isCapturing()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(220, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(target.left() + 10, target.top() + 10, 14, 14));
        p.setPen(Qt::white);
        p.drawText(QPoint(target.left() + 30, target.top() + 22), QStringLiteral("REC"));
    }
}

} // namespace rb::gui
