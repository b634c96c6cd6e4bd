/*
 * Lets the user pick a device input and set the picture controls the driver reports, saving both
 * into a caller-owned CameraSettings on OK. The constructor builds one slider per control and
 * records it with the control's id in m_controls. accept walks that list and writes each slider's
 * value under its id.
 */
#include "CaptureSourceDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace rb::gui {

CaptureSourceDialog::CaptureSourceDialog(const media::CaptureDevice& device, media::CameraSettings& settings,
                                         QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("frmCaptureSource"));
    setWindowTitle(QStringLiteral("Source"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QString::fromStdString(device.name), this));
    auto* form = new QFormLayout;
    m_cboInput = new QComboBox(this);
    m_cboInput->setObjectName(QStringLiteral("cboInput"));
    for (const std::string& in : media::DeviceInputs(device))
        m_cboInput->addItem(QString::fromStdString(in));
    // With no reported inputs, the device's own name stands as the single entry, so the box is
    // never empty.
    if (m_cboInput->count() == 0) m_cboInput->addItem(QString::fromStdString(device.name));
    // A stored input outside the list is clamped, so 5 with three inputs selects index 2.
    m_cboInput->setCurrentIndex(qBound(0, settings.input, m_cboInput->count() - 1));
    // A single entry leaves nothing to choose, so the box is disabled.
    m_cboInput->setEnabled(m_cboInput->count() > 1);
    form->addRow(QStringLiteral("Input:"), m_cboInput);
    for (const media::CameraControl& c : media::DeviceControls(device)) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("sld") +
                              QString::fromStdString(c.name).remove(QLatin1Char(' ')));
        slider->setRange(c.minimum, c.maximum);
        slider->setSingleStep(c.step);
        const auto chosen = settings.controls.find(c.id);
        // A value saved earlier for this id takes precedence over the driver's current value.
        slider->setValue(chosen != settings.controls.end() ? chosen->second : c.value);
        slider->setMinimumWidth(200);
        form->addRow(QString::fromStdString(c.name) + QLatin1Char(':'), slider);
        // Keeping the id with each slider lets accept store values by control id rather than by
        // slider order.
        m_controls.emplace_back(c.id, slider);
    }
    if (m_controls.empty())
        form->addRow(new QLabel(QStringLiteral("The driver offers no picture controls."), this));
    lay->addLayout(form);
    lay->addWidget(new QLabel(QStringLiteral("The choice applies to the next capture."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
}

void CaptureSourceDialog::accept() {
    // qMax turns the -1 an empty box would report into 0; here the box always holds an entry.
    m_settings.input = qMax(0, m_cboInput->currentIndex());
    for (const auto& [id, slider] : m_controls)
        m_settings.controls[id] = slider->value();
    QDialog::accept();
}

} // namespace rb::gui
