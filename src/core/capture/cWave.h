#pragma once
// The WAV player and recorder: sound input devices, recording into a WAV file, playing one back,
// the input level and the header of a WAV file. Recording runs as a job on a worker thread of
// its own (the file is written there, never on the owner's thread), from the media layer's
// sound input, so the recorder window and the command line see the same devices by the same
// numbers as the camera. Playing goes through the WavePlayer its owner hands it. Every event
// comes on the thread of the object's owner.
#include "core/capture/WaveFile.h"
#include "core/capture/WavePlayer.h"
#include "core/ownerthread/OwnerJob.h"
#include "media/capture/SoundDevices.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace rb {

// What the recorder's device list shows of one input device.
struct InputDeviceRecord {
    QString name;
    QString id;        // the sound server's (or ALSA's) name for it
    quint32 flags = 0; // 1 for the system's default input
    int number = 0;    // how many channels the device has
};

class cWave : public QObject {
    Q_OBJECT
public:
    // Result codes of the operations that start something; ErrorText tells each.
    enum Code {
        NoError = 0,
        NoInputDevice = 1,
        NoSuchDevice = 2,
        FormatNotSupported = 3,
        CannotWriteFile = 4,
        AlreadyRecording = 5,
        NoOutputDevice = 6,
        CannotPlayFile = 7,
        OutputFailed = 8,
        AlreadyPlaying = 9,
    };
    static constexpr int kInputDevices = 2;

    explicit cWave(QObject* parent = nullptr);
    ~cWave() override; // CloseAll

    // Looks at the devices anew; InputDeviceInfo tells of them as this last found them.
    int InputDeviceCount(int kind = kInputDevices);
    bool InputDeviceInfo(int index, InputDeviceRecord& record, int kind = kInputDevices) const;

    // While on, a recording reports its input level through MeterLevel.
    void SetMeterIn(bool on);
    // Recorded sound is never sent on to an output here: nothing to close.
    void PreScreenClose() {}

    // Starts recording from an input device (-1: the system's default) into the file. The
    // sound goes into a file of its own beside the destination, which takes the destination's
    // place when the recording ends, so an earlier file there is kept until then. 0, or a code.
    // `bufferBytes` is kept for the callers: the sound input hands its sound over every 50 ms.
    int RecordStart(int device, const QString& path, const WaveFormat& format, int bufferBytes = 1600);
    void RecordStop();
    void RecordPause();
    void RecordUnpause();
    bool IsRecordPaused() const;
    bool IsRecording() const { return m_record.running(); }
    // The next recordings stop by themselves after this much sound (0: only when stopped).
    void SetRecordLimitSeconds(double seconds) { m_limitSeconds = seconds; }
    // How much sound the running (or last) recording holds.
    double RecordedSeconds() const;
    // Why the last recording ended early (the device went away, the disk is full); empty when
    // it ended because it was stopped.
    QString RecordEndError() const { return m_recordEndError; }
    // The file the last recording is in: the destination, or where it was left when it could
    // not take the destination's place.
    QString RecordedFile() const { return m_recordedFile; }

    // Where WavPlayStart plays; without one, there is no sound output.
    void SetPlayer(std::unique_ptr<WavePlayer> player);
    bool IsPlaying() const;
    bool ReadWaveInfo(const QString& path, WaveInfo& info) const;
    // Plays a WAV file on an output device (by number; -1 or a number the system does not have:
    // its default output). 0, or a code.
    int WavPlayStart(const QString& path, int device, int bufferBytes = 8000);
    int WavPlayStop();
    void WavPlayPause();
    void WavPlayUnpause();
    // Where the playing is, 0 to 100.
    int PlayProgress() const;
    // Where the playing is, in whole seconds (what TimeText takes).
    qint64 PlayPosition() const;
    // "0:00:00".
    static QString TimeText(qint64 seconds);
    QString ErrorText(int code) const;
    // Stops playing and recording and lets the devices go.
    void CloseAll();

signals:
    void DonePlay();
    void DoneRecord();
    void MeterLevel(int level);

private:
    struct Recording;
    void setError(int code, const QString& text);
    void endPlay(bool emitDone);

    ownerthread::OwnerJob m_record{this};
    std::shared_ptr<Recording> m_recording;
    std::shared_ptr<std::atomic<bool>> m_meterOn = std::make_shared<std::atomic<bool>>(false);
    double m_limitSeconds = 0;
    QString m_recordEndError;
    QString m_recordedFile;
    std::vector<media::SoundDevice> m_inputs; // as InputDeviceCount last found them
    std::unique_ptr<WavePlayer> m_player;
    WaveInfo m_playInfo;
    bool m_playing = false;

    QString m_errorTexts[10];
};

} // namespace rb
