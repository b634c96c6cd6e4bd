#pragma once
// The "Audio Format" dialog: the sound's sample rate and channels (16-bit PCM).
#include "media/capture/CameraSettings.h"

#include <QDialog>

class QComboBox;

namespace rb::gui {

class CaptureAudioFormatDialog : public QDialog {
    Q_OBJECT
public:
    CaptureAudioFormatDialog(media::CameraSettings& settings, QWidget* parent);
    void accept() override;

private:
    media::CameraSettings& m_settings;
    QComboBox* m_cboRate;
    QComboBox* m_cboChannels;
};

} // namespace rb::gui
