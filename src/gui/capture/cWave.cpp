/*
 * Records sound from a Qt Multimedia input into a WAV file on a worker job, and plays WAV files
 * through a QAudioSink owned by this object. Each start call checks the devices, the format and
 * the file in turn and returns one of the error codes, storing a specific text with setError that
 * ErrorText then prefers over its default. A recording is written to a temporary file; when the
 * worker finishes, it removes that file, moves it over the destination, or keeps it and reports
 * where it is. The worker hands back a closure that sets m_recordEndError and m_recordedFile and
 * emits DoneRecord. Playback state is m_sink, m_playData and m_playing, and endPlay tears all
 * three down.
 */
#include "cWave.h"

#include "WaveDataDevice.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace rb::gui {

// Shared by pointer with the worker. The fields are atomic because the worker writes bytes and
// reads paused while this object's calls do the reverse.
struct cWave::Recording {
    std::atomic<bool> paused{false};
    std::atomic<qint64> bytes{0};
    WaveFormat format;
};

namespace {

// Takes what the sound input pushes, block by block.
class SinkDevice : public QIODevice {
public:
    std::function<void(const char*, qint64)> onData;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Every write is reported as fully taken, even when onData drops it, so the sound input never
    // backs up; reading always fails.
    qint64 writeData(const char* data, qint64 size) override {
        if (onData) onData(data, size);
        return size;
    }
};

QString channelsText(int channels) {
    return channels == 2 ? QStringLiteral("stereo") : QStringLiteral("mono");
}

QAudioFormat::SampleFormat sampleFormatFor(const WaveFormat& f) {
    // A format tag of 3 with 32 bits gives float; any other 32-bit format gives Int32. Sizes other
    // than 8, 16 and 32 give Unknown, which playback rejects.
    if (f.formatTag == 3 && f.bitsPerSample == 32) return QAudioFormat::Float;
    switch (f.bitsPerSample) {
    case 8:
        return QAudioFormat::UInt8;
    case 16:
        return QAudioFormat::Int16;
    case 32:
        return QAudioFormat::Int32;
    default:
        return QAudioFormat::Unknown;
    }
}

} // namespace

cWave::cWave(QObject* parent) : QObject(parent) {}

cWave::~cWave() {
    CloseAll();
}

void cWave::setError(int code, const QString& text) {
    // Code 0 and codes outside the table are not stored. Storing an empty text makes ErrorText
    // fall back to its default for that code.
    if (code > 0 && code < int(std::size(m_errorTexts))) m_errorTexts[code] = text;
}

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

int cWave::InputDeviceCount(int kind) const {
    // Only kInputDevices is counted; any other kind reports no devices.
    if (kind != kInputDevices) return 0;
    return int(QMediaDevices::audioInputs().size());
}

bool cWave::InputDeviceInfo(int index, InputDeviceRecord& record, int kind) const {
    if (kind != kInputDevices) return false;
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (index < 0 || index >= inputs.size()) return false;
    const QAudioDevice& d = inputs[index];
    record.name = d.description();
    record.id = QString::fromUtf8(d.id());
    // flags is 1 only for the system's default input; number holds that device's preferred channel
    // count.
    record.flags = d.isDefault() ? 1 : 0;
    record.number = d.preferredFormat().channelCount();
    return true;
}

void cWave::SetMeterIn(bool on) {
    // The worker holds a copy of this shared flag, so switching the meter on or off takes effect
    // during a running recording.
    m_meterOn->store(on);
}

int cWave::RecordStart(int device, const QString& path, const WaveFormat& format, int bufferBytes) {
    if (m_record.running()) {
        setError(AlreadyRecording, {});
        return AlreadyRecording;
    }
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (inputs.isEmpty()) {
        setError(NoInputDevice, {});
        return NoInputDevice;
    }
    QAudioDevice dev;
    // A negative number means the system default input, or the first input when there is no
    // default.
    if (device < 0) {
        dev = QMediaDevices::defaultAudioInput();
        if (dev.isNull()) dev = inputs.first();
    } else if (device >= inputs.size()) {
        setError(NoSuchDevice, QStringLiteral("There is no sound input device number %1.").arg(device));
        return NoSuchDevice;
    } else {
        dev = inputs[device];
    }
    // The format is checked twice: first against this program's own rules, which supply their own
    // reason, then against what the device accepts for rate, channels and sample format.
    if (const QString why = UnsupportedRecordingFormat(format); !why.isEmpty()) {
        setError(FormatNotSupported, why);
        return FormatNotSupported;
    }
    QAudioFormat qf;
    qf.setSampleRate(int(format.samplesPerSec));
    qf.setChannelCount(format.channels);
    qf.setSampleFormat(sampleFormatFor(format));
    if (!dev.isFormatSupported(qf)) {
        setError(FormatNotSupported, QStringLiteral("%1 cannot record %2 bits, %3 Hz, %4.")
                                         .arg(dev.description())
                                         .arg(format.bitsPerSample)
                                         .arg(format.samplesPerSec)
                                         .arg(channelsText(format.channels)));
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
    // Recording goes into a temporary file named from the destination, so the destination is
    // replaced only when the worker commits. If the writer cannot open that file, nothing else has
    // been set up yet.
    const QString temp = RecordingTemporaryName(fi.absoluteFilePath());
    auto writer = std::make_shared<WaveWriter>();
    QString err;
    if (!writer->open(temp, format, &err)) {
        setError(CannotWriteFile, QStringLiteral("The file %1 cannot be written: %2").arg(path, err));
        return CannotWriteFile;
    }
    // m_recording is replaced before the job starts, so pausing and RecordedSeconds refer to this
    // recording from here on.
    auto rec = std::make_shared<Recording>();
    rec->format = format;
    m_recording = rec;
    m_recordEndError.clear();
    m_recordedFile.clear();
    // Zero means no limit. For example, 2.5 s at 44100 Hz with 4-byte blocks gives llround(110250)
    // * 4 = 441000 bytes; rounding to whole samples before multiplying keeps the limit on a block
    // boundary.
    const qint64 limitBytes =
        m_limitSeconds > 0 ? qint64(std::llround(m_limitSeconds * format.samplesPerSec)) * format.blockAlign
                           : 0;
    // The buffer is at least 50 ms of sound. For 44100 Hz 16-bit stereo that is 2205 frames of 4
    // bytes, which is 8820 bytes.
    const qint64 buffer = qMax<qint64>(bufferBytes, qf.bytesForDuration(50000));
    const auto meter = m_meterOn;
    const QString dest = fi.absoluteFilePath();
    cWave* self = this;

    job::Work work;
    // The writer and the Recording are captured as shared pointers, so they outlive RecordStart's
    // return.
    work.body = [self, dev, qf, writer, rec, meter, temp, dest, limitBytes,
                 buffer](job::Run& run) -> job::Event {
        QString error;
        {
            // The loop comes first: it gives this thread the event dispatcher that the sound
            // input's timers need.
            QEventLoop loop;
            QAudioSource source(dev, qf);
            source.setBufferSize(buffer);
            SinkDevice sink;
            sink.open(QIODevice::WriteOnly);
            QElapsedTimer sinceLevel;
            sinceLevel.start();
            bool stopping = false;
            // Runs for each block the input pushes. Blocks that arrive while paused or stopping
            // are dropped without being counted.
            sink.onData = [&](const char* data, qint64 size) {
                if (stopping || rec->paused.load()) return;
                // A block is clipped to what remains before the limit. Once the limit is reached,
                // size is zero or less and nothing is appended.
                if (limitBytes > 0) size = qMin(size, limitBytes - writer->dataBytes());
                QString why;
                if (size > 0 && !writer->append(data, size, &why)) {
                    error = QStringLiteral("The recording stopped: %1").arg(why);
                    stopping = true;
                    loop.quit();
                }
                // Published after every block that is not dropped, for RecordedSeconds to read.
                rec->bytes.store(writer->dataBytes());
                // The level is computed at most once every 50 ms, and only from a block that was
                // kept. It is sent back through run.Send to be emitted as MeterLevel.
                if (meter->load() && sinceLevel.elapsed() >= 50 && size > 0) {
                    sinceLevel.restart();
                    const int level = MeterLevelOf(data, size, rec->format);
                    run.Send([self, level] { emit self->MeterLevel(level); });
                }
                // Reaching the limit ends the loop the same way a stop does.
                if (limitBytes > 0 && writer->dataBytes() >= limitBytes) {
                    stopping = true;
                    loop.quit();
                }
            };
            source.start(&sink);
            // If the input reports an error or stays stopped, the loop is skipped. The writer is
            // still closed below, and an empty file is removed.
            if (source.error() != QAudio::NoError || source.state() == QAudio::StoppedState) {
                error = QStringLiteral("The sound input %1 could not be started.").arg(dev.description());
            } else {
                // Ticks every 20 ms to check for an abort, a change of pause state and the
                // device's presence.
                QTimer tick;
                bool suspended = false;
                int ticks = 0;
                bool present = true;
                QObject::connect(&tick, &QTimer::timeout, [&] {
                    if (run.AbortRequested()) {
                        loop.quit();
                        return;
                    }
                    // The source is suspended or resumed only when the pause flag differs from the
                    // state last applied.
                    if (rec->paused.load() != suspended) {
                        suspended = !suspended;
                        if (suspended)
                            source.suspend();
                        else
                            source.resume();
                    }
                    // A device unplugged (or a sound server gone) does not always end the
                    // input with an error: it is looked for among the devices now and then.
                    if (++ticks % 25 == 0) {
                        const QList<QAudioDevice> now = QMediaDevices::audioInputs();
                        present = std::any_of(now.begin(), now.end(),
                                              [&](const QAudioDevice& d) { return d.id() == dev.id(); });
                    }
                    if (source.error() != QAudio::NoError || !present) {
                        error = QStringLiteral("The recording stopped: the sound input %1 went away.")
                                    .arg(dev.description());
                        loop.quit();
                    }
                });
                tick.start(20);
                loop.exec();
            }
            // Set before the source stops, so any block delivered during the stop is not appended.
            stopping = true;
            source.stop();
        }
        // The source and the loop are gone by here, so no data arrives while the writer closes. A
        // close failure becomes the error only when nothing earlier failed.
        QString why;
        if (!writer->close(&why) && error.isEmpty())
            error = QStringLiteral("The recording stopped: %1").arg(why);
        rec->bytes.store(writer->dataBytes());
        QString kept;
        if (writer->dataBytes() == 0) {
            // Nothing came: the destination stays as it was.
            QFile::remove(temp);
        } else if (CommitRecording(temp, dest, &why)) {
            kept = dest;
        } else {
            kept = temp;
            error = QStringLiteral("The recording could not be put in place of %1 (%2); it is kept in %3.")
                        .arg(dest, why, temp);
        }
        // The closure handed back as the job's event stores the outcome and announces it with
        // DoneRecord.
        return [self, error, kept] {
            self->m_recordEndError = error;
            self->m_recordedFile = kept;
            emit self->DoneRecord();
        };
    };
    // Used when the work does not end in time. It points the result at the temporary file, where
    // the recording is.
    work.unfinished = [self, temp] {
        self->m_recordEndError =
            QStringLiteral("The recording did not stop in time; what it recorded is in %1.").arg(temp);
        self->m_recordedFile = temp;
        emit self->DoneRecord();
    };
    // If the job cannot be started, the opened writer and its temporary file are removed and the
    // call reports AlreadyRecording.
    if (!m_record.start(std::move(work))) {
        writer->close();
        QFile::remove(temp);
        setError(AlreadyRecording, {});
        return AlreadyRecording;
    }
    return NoError;
}

void cWave::RecordStop() {
    // This only asks the worker to stop. Its timer sees AbortRequested within a tick and ends the
    // loop, after which the file is finished as usual.
    if (m_record.running()) m_record.abort();
}

void cWave::RecordPause() {
    if (m_record.running() && m_recording) m_recording->paused.store(true);
}

// Only clears the flag; the worker's timer resumes the source on its next tick.
void cWave::RecordUnpause() {
    if (m_recording) m_recording->paused.store(false);
}

bool cWave::IsRecordPaused() const {
    return m_record.running() && m_recording && m_recording->paused.load();
}

double cWave::RecordedSeconds() const {
    // For example, 441000 bytes at an average of 176400 bytes per second is 2.5 s. m_recording is
    // kept after the end, so this still reports the last recording's length.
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

int cWave::WavPlayStart(const QString& path, int device, int bufferBytes) {
    if (m_playing) {
        setError(AlreadyPlaying, {});
        return AlreadyPlaying;
    }
    // Clears anything left from an earlier play without emitting DonePlay.
    endPlay(false);
    const WaveInfo info = rb::ReadWaveInfo(path);
    if (!info.ok()) {
        setError(CannotPlayFile, QStringLiteral("%1 cannot be played: %2").arg(path, info.error));
        return CannotPlayFile;
    }
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    if (outputs.isEmpty()) {
        setError(NoOutputDevice, {});
        return NoOutputDevice;
    }
    QAudioDevice dev;
    // A device number outside the list falls back to the default output instead of being an error,
    // unlike recording.
    if (device >= 0 && device < outputs.size())
        dev = outputs[device];
    else
        dev = QMediaDevices::defaultAudioOutput();
    if (dev.isNull()) dev = outputs.first();
    QAudioFormat qf;
    qf.setSampleRate(int(info.format.samplesPerSec));
    qf.setChannelCount(info.format.channels);
    qf.setSampleFormat(sampleFormatFor(info.format));
    // An unplayable sample size is rejected before any file is opened.
    if (qf.sampleFormat() == QAudioFormat::Unknown) {
        setError(FormatNotSupported,
                 QStringLiteral("%1 bits per sample cannot be played.").arg(info.format.bitsPerSample));
        return FormatNotSupported;
    }
    // Reads only the file's sound data, from dataOffset for dataBytes bytes.
    m_playData = new WaveDataDevice(path, info.dataOffset, info.dataBytes, this);
    if (!m_playData->open(QIODevice::ReadOnly)) {
        delete m_playData;
        m_playData = nullptr;
        setError(CannotPlayFile, QStringLiteral("%1 cannot be read.").arg(path));
        return CannotPlayFile;
    }
    m_sink = new QAudioSink(dev, qf, this);
    m_sink->setBufferSize(qMax<qint64>(bufferBytes, qf.bytesForDuration(100000)));
    // Play ends when the sink goes idle with all data read, or stops with an error; endPlay(true)
    // then emits DonePlay. Going idle before the data ends does not end play.
    connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State s) {
        if (!m_sink) return;
        if ((s == QAudio::IdleState && m_playData && m_playData->atEnd()) ||
            (s == QAudio::StoppedState && m_sink->error() != QAudio::NoError))
            endPlay(true);
    });
    m_playInfo = info;
    // Set before the start, so a state change during start finds a running play that endPlay can
    // finish.
    m_playing = true;
    m_sink->start(m_playData);
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
        endPlay(false);
        setError(OutputFailed,
                 QStringLiteral("The sound output %1 could not be started.").arg(dev.description()));
        return OutputFailed;
    }
    return NoError;
}

void cWave::endPlay(bool emitDone) {
    if (m_sink) {
        // The sink is disconnected first so that stop() does not call back into the state handler.
        // It is deleted later because this may run inside its own signal.
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    if (m_playData) {
        m_playData->close();
        m_playData->deleteLater();
        m_playData = nullptr;
    }
    const bool was = m_playing;
    m_playing = false;
    // DonePlay is emitted only when the caller asks for it and a play was actually running.
    if (emitDone && was) emit DonePlay();
}

int cWave::WavPlayStop() {
    endPlay(false);
    // Clearing the info makes PlayProgress and PlayPosition report 0.
    m_playInfo = WaveInfo();
    return NoError;
}

void cWave::WavPlayPause() {
    // Acts only from the matching state, so repeated calls do nothing.
    if (m_sink && m_sink->state() != QAudio::SuspendedState) m_sink->suspend();
}

void cWave::WavPlayUnpause() {
    if (m_sink && m_sink->state() == QAudio::SuspendedState) m_sink->resume();
}

int cWave::PlayProgress() const {
    if (m_playInfo.seconds <= 0) return 0;
    if (!m_playing) return 100; // played to its end; Stop brings it back to 0
    const double played = m_sink ? m_sink->processedUSecs() / 1e6 : 0;
    // For example, 12.3 s processed of a 41 s file gives lround(30.0) = 30 percent, bounded to 0
    // to 100.
    return qBound(0, int(std::lround(100.0 * played / m_playInfo.seconds)), 100);
}

qint64 cWave::PlayPosition() const {
    // When not playing, reports the whole length rounded to seconds; after WavPlayStop the length
    // is 0.
    if (!m_playing) return qint64(std::llround(m_playInfo.seconds));
    return m_sink ? m_sink->processedUSecs() / 1000000 : 0;
}

QString cWave::TimeText(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    // For example, 3725 seconds gives "1:02:05". Hours are neither padded nor bounded.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void cWave::CloseAll() {
    endPlay(false);
    // Asks the worker to end, then waits for it to finish the file.
    if (m_record.running()) {
        m_record.abort();
        // The worker puts the recording in place as it ends: it gets the grace to do so.
        m_record.stop();
    }
}

} // namespace rb::gui
