#pragma once
// The recorder's sound output: a WAV file's sound played on a Qt Multimedia output device, fed
// from the file as the device asks.
#include "core/capture/WavePlayer.h"

#include <QObject>

class QAudioSink;

namespace rb::gui {

class WaveDataDevice;

class WavePlayerQt : public QObject, public WavePlayer {
    Q_OBJECT
public:
    explicit WavePlayerQt(QObject* parent = nullptr);
    ~WavePlayerQt() override;

    int Start(const WaveInfo& info, int device, int bufferBytes, QString* error) override;
    void Stop() override;
    void Pause() override;
    void Unpause() override;
    qint64 PlayedMicroseconds() const override;

private:
    QAudioSink* m_sink = nullptr;
    WaveDataDevice* m_playData = nullptr;
};

} // namespace rb::gui
