#pragma once
// The "Compression" dialog: the AVI's picture codec and its quality.
#include "media/capture/CameraSettings.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace rb::gui {

class CaptureCompressionDialog : public QDialog {
    Q_OBJECT
public:
    CaptureCompressionDialog(media::CameraSettings& settings, QWidget* parent);
    void accept() override;

private:
    media::CameraSettings& m_settings;
    QComboBox* m_cboCodec;
    QSpinBox* m_txtQuality;
};

} // namespace rb::gui
