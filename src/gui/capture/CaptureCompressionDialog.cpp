/*
 * Builds a dialog that edits the capture codec and quality of a caller-owned CameraSettings. A
 * slider and a spin box, both ranging 1 to 100, mirror each other. On OK, accept writes the codec
 * and the spin box value back; Cancel changes nothing.
 */
#include "CaptureCompressionDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace rb::gui {

CaptureCompressionDialog::CaptureCompressionDialog(media::CameraSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("frmCaptureCompression"));
    setWindowTitle(QStringLiteral("Compression"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_cboCodec = new QComboBox(this);
    m_cboCodec->setObjectName(QStringLiteral("cboCodec"));
    // Each entry stores the codec's enum value as an int, which accept turns back into a
    // CaptureCodec.
    for (media::CaptureCodec c : {media::CaptureCodec::Mjpeg, media::CaptureCodec::Mpeg4})
        m_cboCodec->addItem(QString::fromLatin1(media::CaptureCodecName(c)), int(c));
    // Any codec other than Mpeg4 selects the first entry, Mjpeg.
    m_cboCodec->setCurrentIndex(settings.codec == media::CaptureCodec::Mpeg4 ? 1 : 0);
    form->addRow(QStringLiteral("Compressor:"), m_cboCodec);
    auto* quality = new QHBoxLayout;
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(1, 100);
    slider->setMinimumWidth(160);
    m_txtQuality = new QSpinBox(this);
    m_txtQuality->setObjectName(QStringLiteral("txtQuality"));
    m_txtQuality->setRange(1, 100);
    // The two connections form a loop, but setValue emits valueChanged only when the value
    // differs, so one change settles after a single round.
    connect(slider, &QSlider::valueChanged, m_txtQuality, &QSpinBox::setValue);
    connect(m_txtQuality, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    // This is set after the connections so the slider follows it. The spin box clamps to its
    // range, so a stored 0 becomes 1.
    m_txtQuality->setValue(settings.quality);
    quality->addWidget(slider, 1);
    quality->addWidget(m_txtQuality);
    form->addRow(QStringLiteral("Quality:"), quality);
    lay->addLayout(form);
    lay->addWidget(new QLabel(QStringLiteral("The choice applies to the next capture."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
}

void CaptureCompressionDialog::accept() {
    m_settings.codec = media::CaptureCodec(m_cboCodec->currentData().toInt());
    // The spin box is read, not the slider; the connections keep both at the same value.
    m_settings.quality = m_txtQuality->value();
    QDialog::accept();
}

} // namespace rb::gui
