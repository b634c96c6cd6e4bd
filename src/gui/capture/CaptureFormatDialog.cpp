/*
 * Shows the frame sizes and rates a capture device reports and stores the picked mode in a
 * caller-owned CameraSettings. The mode list is copied once into m_modes and kept, so a combo box
 * index maps straight into it when accept runs. A device with no modes gets a single disabled
 * entry describing the current settings.
 */
#include "CaptureFormatDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace rb::gui {

CaptureFormatDialog::CaptureFormatDialog(const media::CaptureDevice& device, media::CameraSettings& settings,
                                         QWidget* parent)
    : QDialog(parent), m_settings(settings), m_modes(media::DeviceModes(device)) {
    setObjectName(QStringLiteral("frmCaptureFormat"));
    setWindowTitle(QStringLiteral("Format"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QString::fromStdString(device.name), this));
    auto* form = new QFormLayout;
    m_cboMode = new QComboBox(this);
    m_cboMode->setObjectName(QStringLiteral("cboMode"));
    int chosen = -1;
    for (const media::CameraMode& m : m_modes) {
        // Rates are compared as fractions by cross-multiplying with values widened to 64 bits, so
        // 30/1 matches 60/2 because 30*2 equals 60*1.
        if (m.width == settings.width && m.height == settings.height &&
            int64_t(m.frameRate.num) * settings.frameRate.den ==
                int64_t(settings.frameRate.num) * m.frameRate.den)
            chosen = m_cboMode->count();
        m_cboMode->addItem(QString::fromStdString(media::ModeText(m.width, m.height, m.frameRate)));
    }
    if (m_modes.empty()) {
        // A driver that cannot be asked keeps the mode it has.
        m_cboMode->addItem(
            QString::fromStdString(media::ModeText(settings.width, settings.height, settings.frameRate)));
        // The lone placeholder is locked. Its index 0 lies outside the empty m_modes, so accept
        // leaves the settings as they were.
        m_cboMode->setEnabled(false);
    }
    // With no match, chosen stays -1, so the first mode is shown and is saved on OK even though
    // the settings held another.
    m_cboMode->setCurrentIndex(qMax(0, chosen));
    form->addRow(QStringLiteral("Frame size and rate:"), m_cboMode);
    lay->addLayout(form);
    lay->addWidget(new QLabel(QStringLiteral("The choice applies to the next capture."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
}

void CaptureFormatDialog::accept() {
    const int i = m_cboMode->currentIndex();
    // This guards the no-modes case, where the box holds a placeholder that has no entry in
    // m_modes.
    if (i >= 0 && i < int(m_modes.size())) {
        m_settings.width = m_modes[size_t(i)].width;
        m_settings.height = m_modes[size_t(i)].height;
        m_settings.frameRate = m_modes[size_t(i)].frameRate;
    }
    QDialog::accept();
}

} // namespace rb::gui
