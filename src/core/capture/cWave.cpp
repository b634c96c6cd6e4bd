/*
 * Runs recording and playback for the recorder window and the command line. A recording is checked
 * and its temporary file opened on the owner's thread. It is then handed to an OwnerJob whose
 * worker reads the sound input every 20 ms and appends it to that file, and at the end puts the
 * file in the destination's place. The worker and the owner share the Recording record's atomics
 * and the meter flag; the outcome is written into the object by the closure the worker returns,
 * followed by DoneRecord. Playback goes through the WavePlayer, with m_playing and m_playInfo
 * giving progress and position.
 */
#include "cWave.h"

#include "media/capture/SoundCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <thread>

namespace rb {

// Held by both threads through shared_ptr: the owner sets paused, and the worker stores bytes
// after each block; format is set before the job starts. m_recording keeps the last record after
// the job ends, so RecordedSeconds still reports it.
struct cWave::Recording {
    std::atomic<bool> paused{false};
    std::atomic<qint64> bytes{0};
    WaveFormat format;
};

cWave::cWave(QObject* parent) : QObject(parent) {}

cWave::~cWave() {
    CloseAll();
}

// Code 0 and codes out of range store nothing. An empty text clears an earlier one, so ErrorText
// falls back to the code's own text.
void cWave::setError(int code, const QString& text) {
    if (code > 0 && code < int(std::size(m_errorTexts))) m_errorTexts[code] = text;
}

// A text stored by the last failure with that code wins over the standard one.
QString cWave::ErrorText(int code) const {
    if (code > 0 && code < int(std::size(m_errorTexts)) && !m_errorTexts[code].isEmpty())
        return m_errorTexts[code];
    switch (code) {
    case NoError:
        return QStringLiteral("No error.");
    case NoInputDevice:
        return QStringLiteral("No sound input device was found.");
    case NoSuchDevice:
        return QStringLiteral("The chosen sound input device is not there.");
    case FormatNotSupported:
        return QStringLiteral("The sound device cannot work in this format.");
    case CannotWriteFile:
        return QStringLiteral("The file cannot be written.");
    case AlreadyRecording:
        return QStringLiteral("A recording is already running.");
    case NoOutputDevice:
        return QStringLiteral("No sound output device was found.");
    case CannotPlayFile:
        return QStringLiteral("The file cannot be played.");
    case OutputFailed:
        return QStringLiteral("The sound output could not be started.");
    case AlreadyPlaying:
        return QStringLiteral("A file is already playing.");
    default:
        return QStringLiteral("Unknown error %1.").arg(code);
    }
}

// Only kInputDevices refreshes the list; any other kind answers 0 and leaves the earlier list as
// it was.
int cWave::InputDeviceCount(int kind) {
    if (kind != kInputDevices) return 0;
    m_inputs = media::ListSoundInputs();
    return int(m_inputs.size());
}

// Reads the list last stored by InputDeviceCount or RecordStart, so an index means something only
// against that list.
bool cWave::InputDeviceInfo(int index, InputDeviceRecord& record, int kind) const {
    if (kind != kInputDevices || index < 0 || index >= int(m_inputs.size())) return false;
    const media::SoundDevice& d = m_inputs[size_t(index)];
    record.name = QString::fromStdString(d.name);
    record.id = QString::fromStdString(d.id);
    record.flags = d.isDefault ? 1 : 0;
    record.number = d.channels;
    return true;
}

void cWave::SetMeterIn(bool on) {
    m_meterOn->store(on);
}

// The checks run in this order, and the first one that fails returns its code with a stored text:
// a running recording, no devices, an unknown device number, the format, an empty path, a folder,
// a missing parent folder, then opening the temporary file. The device list is refreshed here too.
int cWave::RecordStart(int device, const QString& path, const WaveFormat& format, int) {
    if (m_record.running()) {
        setError(AlreadyRecording, {});
        return AlreadyRecording;
    }
    m_inputs = media::ListSoundInputs();
    if (m_inputs.empty()) {
        setError(NoInputDevice, {});
        return NoInputDevice;
    }
    media::SoundDevice dev;
    if (!media::PickSoundInput(m_inputs, device, &dev)) {
        setError(NoSuchDevice, QStringLiteral("There is no sound input device number %1.").arg(device));
        return NoSuchDevice;
    }
    if (const QString why = UnsupportedRecordingFormat(format); !why.isEmpty()) {
        setError(FormatNotSupported, why);
        return FormatNotSupported;
    }
    if (path.trimmed().isEmpty()) {
        setError(CannotWriteFile, QStringLiteral("No file was given to record into."));
        return CannotWriteFile;
    }
    const QFileInfo fi(path);
    if (fi.isDir()) {
        setError(CannotWriteFile, QStringLiteral("%1 is a folder, not a file.").arg(path));
        return CannotWriteFile;
    }
    if (!fi.absoluteDir().exists()) {
        setError(CannotWriteFile, QStringLiteral("The folder %1 does not exist.").arg(fi.absolutePath()));
        return CannotWriteFile;
    }
    const QString temp = RecordingTemporaryName(fi.absoluteFilePath());
    auto writer = std::make_shared<WaveWriter>();
    QString err;
    if (!writer->open(temp, format, &err)) {
        setError(CannotWriteFile, QStringLiteral("The file %1 cannot be written: %2").arg(path, err));
        return CannotWriteFile;
    }
    auto rec = std::make_shared<Recording>();
    rec->format = format;
    m_recording = rec;
    m_recordEndError.clear();
    m_recordedFile.clear();
    // Rounded to whole frames: 2.5 seconds at 44100 samples a second makes 110250 frames, times a
    // block align of 4 gives 441000 bytes; 0 means no limit.
    const qint64 limitBytes =
        m_limitSeconds > 0 ? qint64(std::llround(m_limitSeconds * format.samplesPerSec)) * format.blockAlign
                           : 0;
    const media::PcmFormat pcm{int(format.samplesPerSec), format.channels, format.bitsPerSample};
    // The worker gets its own shared pointers, so the writer, the record and the meter flag stay
    // alive as long as it runs; self is used only inside the closures given to run.Send and the
    // one the body returns.
    const auto meter = m_meterOn;
    const QString dest = fi.absoluteFilePath();
    cWave* self = this;

    job::Work work;
    work.body = [self, dev, pcm, writer, rec, meter, temp, dest, limitBytes](job::Run& run) -> job::Event {
        const QString deviceName = QString::fromStdString(dev.name);
        QString error;
        media::SoundCapture input;
        std::string why;
        if (!input.Start(dev, pcm, &why)) {
            error = QStringLiteral("The sound input %1 could not be started.").arg(deviceName);
        } else {
            QElapsedTimer sinceLevel;
            sinceLevel.start();
            std::vector<char> block;
            bool stopping = false;
            // Takes what the sound input brought, block by block.
            auto onData = [&](const char* data, qint64 size) {
                // While paused, blocks are still taken from the input but dropped, so unpausing
                // resumes with the sound of that moment, not a backlog.
                if (stopping || rec->paused.load()) return;
                // The last block is cut at the limit: with 1000 bytes left and 8820 arriving, only
                // 1000 are appended; a size of 0 or less appends nothing.
                if (limitBytes > 0) size = qMin(size, limitBytes - writer->dataBytes());
                QString why;
                if (size > 0 && !writer->append(data, size, &why)) {
                    error = QStringLiteral("The recording stopped: %1").arg(why);
                    stopping = true;
                }
                rec->bytes.store(writer->dataBytes());
                // At most one level every 50 ms, from the block just written; SetMeterIn takes
                // effect mid-recording because the flag is shared.
                if (meter->load() && sinceLevel.elapsed() >= 50 && size > 0) {
                    sinceLevel.restart();
                    const int level = MeterLevelOf(data, size, rec->format);
                    run.Send([self, level] { emit self->MeterLevel(level); });
                }
                if (limitBytes > 0 && writer->dataBytes() >= limitBytes) stopping = true;
            };
            // The loop ends on a write failure or the limit (stopping), on RecordStop's abort, on
            // an error from Take, or on a lost device. Each of these except the abort and the
            // limit leaves a reason in error.
            while (!stopping && !run.AbortRequested()) {
                // The sleep sets the pace: an abort is noticed after about 20 ms plus the time
                // Take and Failed take.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                block.clear();
                if (!input.Take(block, &why)) {
                    error = QStringLiteral("The recording stopped: %1").arg(QString::fromStdString(why));
                    break;
                }
                if (!block.empty()) onData(block.data(), qint64(block.size()));
                // A device unplugged (or a sound server gone) does not always end the input
                // with an error: the input looks for it among the devices now and then.
                if (!stopping && input.Failed(&why)) {
                    error = QStringLiteral("The recording stopped: the sound input %1 went away.")
                                .arg(deviceName);
                    break;
                }
            }
            input.Stop();
            // What arrived before the end is the recording's, however long the last look for
            // the device took.
            block.clear();
            // Once stopping is set, onData drops the block, so a limit already reached is not
            // overrun by this last take.
            if (input.Take(block, &why) && !block.empty()) onData(block.data(), qint64(block.size()));
        }
        QString why2;
        // A close failure becomes the reason only when nothing earlier stopped the recording, so
        // the first cause is the one reported.
        if (!writer->close(&why2) && error.isEmpty())
            error = QStringLiteral("The recording stopped: %1").arg(why2);
        rec->bytes.store(writer->dataBytes());
        QString kept;
        // dataBytes counts sound only, not the header, so a recording stopped before any block was
        // written gives 0.
        if (writer->dataBytes() == 0) {
            // Nothing came: the destination stays as it was.
            QFile::remove(temp);
        } else if (CommitRecording(temp, dest, &why2)) {
            kept = dest;
        } else {
            // When the commit fails, its message replaces any earlier reason, and the temporary
            // file is reported as the recording.
            kept = temp;
            error = QStringLiteral("The recording could not be put in place of %1 (%2); it is kept in %3.")
                        .arg(dest, why2, temp);
        }
        return [self, error, kept] {
            self->m_recordEndError = error;
            self->m_recordedFile = kept;
            emit self->DoneRecord();
        };
    };
    // The outcome when the job does not end in time: nothing was committed, so the temporary file
    // is reported as where the recording is.
    work.unfinished = [self, temp] {
        self->m_recordEndError =
            QStringLiteral("The recording did not stop in time; what it recorded is in %1.").arg(temp);
        self->m_recordedFile = temp;
        emit self->DoneRecord();
    };
    // When the job refuses to start, the open is undone: the temporary file is closed and removed,
    // and the destination is untouched.
    if (!m_record.start(std::move(work))) {
        writer->close();
        QFile::remove(temp);
        setError(AlreadyRecording, {});
        return AlreadyRecording;
    }
    return NoError;
}

// This only asks the worker to end; the commit and DoneRecord come later, when the worker's
// closure runs on the owner's thread.
void cWave::RecordStop() {
    if (m_record.running()) m_record.abort();
}

void cWave::RecordPause() {
    if (m_record.running() && m_recording) m_recording->paused.store(true);
}

void cWave::RecordUnpause() {
    if (m_recording) m_recording->paused.store(false);
}

bool cWave::IsRecordPaused() const {
    return m_record.running() && m_recording && m_recording->paused.load();
}

// Example: 441000 bytes at 176400 bytes a second is 2.5 seconds.
double cWave::RecordedSeconds() const {
    if (!m_recording || m_recording->format.avgBytesPerSec == 0) return 0;
    return double(m_recording->bytes.load()) / m_recording->format.avgBytesPerSec;
}

bool cWave::IsPlaying() const {
    return m_playing;
}

bool cWave::ReadWaveInfo(const QString& path, WaveInfo& info) const {
    info = rb::ReadWaveInfo(path);
    return info.ok();
}

// The old player is stopped without DonePlay before it is dropped. The new player's ended calls
// endPlay(true), which emits DonePlay once per playing because m_playing is cleared first.
void cWave::SetPlayer(std::unique_ptr<WavePlayer> player) {
    endPlay(false);
    m_player = std::move(player);
    if (m_player) m_player->ended = [this] { endPlay(true); };
}

int cWave::WavPlayStart(const QString& path, int device, int bufferBytes) {
    if (m_playing) {
        setError(AlreadyPlaying, {});
        return AlreadyPlaying;
    }
    // Stops the player even when nothing is marked as playing, so a device held by an earlier
    // playing is let go before a new Start.
    endPlay(false);
    const WaveInfo info = rb::ReadWaveInfo(path);
    if (!info.ok()) {
        setError(CannotPlayFile, QStringLiteral("%1 cannot be played: %2").arg(path, info.error));
        return CannotPlayFile;
    }
    if (!m_player) {
        setError(NoOutputDevice, {});
        return NoOutputDevice;
    }
    // Playing from here on: an output that ends at once ends this playing.
    const WaveInfo before = m_playInfo;
    m_playInfo = info;
    m_playing = true;
    QString error;
    const int code = m_player->Start(info, device, bufferBytes, &error);
    if (code != NoError) {
        m_playing = false;
        // Only an output that was opened and failed to start leaves the file as the one played.
        if (code != OutputFailed) m_playInfo = before;
        setError(code, error);
        return code;
    }
    return NoError;
}

// Stop is called in any state. DonePlay is emitted only when asked for and something was playing,
// so a second end, or ended arriving after a stop, emits nothing.
void cWave::endPlay(bool emitDone) {
    if (m_player) m_player->Stop();
    const bool was = m_playing;
    m_playing = false;
    if (emitDone && was) emit DonePlay();
}

int cWave::WavPlayStop() {
    endPlay(false);
    // Clearing the info sets seconds to 0, so PlayProgress and PlayPosition both read 0
    // afterwards.
    m_playInfo = WaveInfo();
    return NoError;
}

void cWave::WavPlayPause() {
    if (m_player && m_playing) m_player->Pause();
}

void cWave::WavPlayUnpause() {
    if (m_player && m_playing) m_player->Unpause();
}

// Example: a 30-second file after 12.4 seconds played gives lround(41.33) = 41; the result is
// clamped to 0..100 when the output reports more than the file's length.
int cWave::PlayProgress() const {
    if (m_playInfo.seconds <= 0) return 0;
    if (!m_playing) return 100; // played to its end; Stop brings it back to 0
    const double played = m_player ? m_player->PlayedMicroseconds() / 1e6 : 0;
    return qBound(0, int(std::lround(100.0 * played / m_playInfo.seconds)), 100);
}

qint64 cWave::PlayPosition() const {
    // When not playing, this gives the file's length rounded to whole seconds, to go with
    // PlayProgress's 100. While playing, microseconds are cut down to whole seconds.
    if (!m_playing) return qint64(std::llround(m_playInfo.seconds));
    return m_player ? m_player->PlayedMicroseconds() / 1000000 : 0;
}

// Hours are neither padded nor capped: 3725 gives "1:02:05", and 90000 gives "25:00:00".
QString cWave::TimeText(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Playing ends without DonePlay; a running recording is aborted and then stopped.
void cWave::CloseAll() {
    endPlay(false);
    if (m_record.running()) {
        m_record.abort();
        // The worker puts the recording in place as it ends: it gets the grace to do so.
        m_record.stop();
    }
}

} // namespace rb
