#pragma once
// The device's "Format" dialog: the frame size and rate, from the modes the device offers.
#include "media/capture/CaptureDevices.h"

#include <QDialog>

class QComboBox;

namespace rb::gui {

class CaptureFormatDialog : public QDialog {
    Q_OBJECT
public:
    CaptureFormatDialog(const media::CaptureDevice& device, media::CameraSettings& settings, QWidget* parent);
    void accept() override;

private:
    media::CameraSettings& m_settings;
    std::vector<media::CameraMode> m_modes;
    QComboBox* m_cboMode;
};

} // namespace rb::gui
