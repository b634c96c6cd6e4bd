#pragma once
// The preview player's sound output over Qt Multimedia: a QAudioSink on a thread of its own
// pulls the samples the player writes into a ring. What it has heard is worked out from what
// it pulled less what still sits in its buffer, and runs on with the wall clock between pulls.
// Without a sound device Open says so and the player runs silently on the wall clock.
#include "media/play/PreviewOutputs.h"

#include <QAudioDevice>
#include <QThread>

#include <memory>

class QAudioSink;

namespace rb::gui {

class QtSoundOutput : public media::SoundOutput {
public:
    QtSoundOutput(); // on the window's thread
    ~QtSoundOutput() override;

    bool Open(int sampleRate, int channels) override;
    size_t Write(const int16_t* samples, size_t frames) override;
    double Heard() const override;
    void SetPaused(bool paused) override;
    void Flush() override;
    void Close() override;
    bool Failed() const override;

    // A device to play on was there when the output was made.
    bool HasDevice() const { return !m_device.isNull(); }

    struct Ring;
    class Feeder;

private:
    QAudioDevice m_device;
    QThread m_thread;
    QObject* m_home = nullptr; // lives on m_thread; the sink's parent
    std::shared_ptr<Ring> m_ring;
};

} // namespace rb::gui
