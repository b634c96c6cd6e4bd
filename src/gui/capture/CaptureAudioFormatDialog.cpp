/*
 * Builds a dialog that edits the sample rate and channel count of a caller-owned CameraSettings.
 * The constructor fills two combo boxes from the settings. On OK, accept copies the chosen item
 * data back before closing; Cancel leaves the settings untouched.
 */
#include "CaptureAudioFormatDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace rb::gui {

CaptureAudioFormatDialog::CaptureAudioFormatDialog(media::CameraSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("frmCaptureAudioFormat"));
    setWindowTitle(QStringLiteral("Audio Format"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_cboRate = new QComboBox(this);
    m_cboRate->setObjectName(QStringLiteral("cboRate"));
    for (int r : {8000, 11025, 22050, 32000, 44100, 48000})
        m_cboRate->addItem(QString::number(r) + QStringLiteral(" Hz"), r);
    // A rate not among the six listed makes findData return -1, so the first entry is selected
    // instead; a stored 96000 shows as 8000 Hz and is saved as 8000 on OK.
    m_cboRate->setCurrentIndex(qMax(0, m_cboRate->findData(settings.sampleRate)));
    form->addRow(QStringLiteral("Sample rate:"), m_cboRate);
    m_cboChannels = new QComboBox(this);
    m_cboChannels->setObjectName(QStringLiteral("cboChannels"));
    m_cboChannels->addItem(QStringLiteral("Mono"), 1);
    m_cboChannels->addItem(QStringLiteral("Stereo"), 2);
    // Any count other than 1 shows as Stereo, so a stored 6 is saved as 2 on OK.
    m_cboChannels->setCurrentIndex(settings.channels == 1 ? 0 : 1);
    form->addRow(QStringLiteral("Channels:"), m_cboChannels);
    form->addRow(QStringLiteral("Sample size:"), new QLabel(QStringLiteral("16 bit PCM"), this));
    lay->addLayout(form);
    lay->addWidget(new QLabel(QStringLiteral("The choice applies to the next capture."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
}

void CaptureAudioFormatDialog::accept() {
    // Each item carries its number as data, so plain integers are stored rather than the display
    // text.
    m_settings.sampleRate = m_cboRate->currentData().toInt();
    m_settings.channels = m_cboChannels->currentData().toInt();
    QDialog::accept();
}

} // namespace rb::gui
