#pragma once
// The device's "Source" dialog: its input, when it has several, and its brightness and
// contrast, where the driver offers them.
#include "media/capture/CaptureDevices.h"

#include <QDialog>

class QComboBox;
class QSlider;

namespace rb::gui {

class CaptureSourceDialog : public QDialog {
    Q_OBJECT
public:
    CaptureSourceDialog(const media::CaptureDevice& device, media::CameraSettings& settings, QWidget* parent);
    void accept() override;

private:
    media::CameraSettings& m_settings;
    QComboBox* m_cboInput;
    std::vector<std::pair<int, QSlider*>> m_controls;
};

} // namespace rb::gui
