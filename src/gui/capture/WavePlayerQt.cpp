/*
 * Plays the data chunk of a WAV file through a Qt audio output. Start first stops any earlier
 * playback, then picks the output and maps the WAV format to a QAudioFormat. It opens a
 * WaveDataDevice over the data and starts a QAudioSink pulling from it. The ended callback fires
 * when the data is used up or the sink stops with an error. Stop tears both down and also runs on
 * destruction.
 */
#include "WavePlayerQt.h"

#include "WaveDataDevice.h"
#include "core/capture/cWave.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

namespace rb::gui {

namespace {

QAudioFormat::SampleFormat sampleFormatFor(const WaveFormat& f) {
    // Format tag 3 marks IEEE float in WAV; other depths, such as 24 bits, give Unknown, and Start
    // then refuses the file.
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

WavePlayerQt::WavePlayerQt(QObject* parent) : QObject(parent) {}

WavePlayerQt::~WavePlayerQt() {
    Stop();
}

int WavePlayerQt::Start(const WaveInfo& info, int device, int bufferBytes, QString* error) {
    Stop();
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    if (outputs.isEmpty()) return cWave::NoOutputDevice;
    QAudioDevice dev;
    // An out-of-range index such as -1 falls back to the system default, and a null default falls
    // back to the first listed output.
    if (device >= 0 && device < outputs.size())
        dev = outputs[device];
    else
        dev = QMediaDevices::defaultAudioOutput();
    if (dev.isNull()) dev = outputs.first();
    QAudioFormat qf;
    qf.setSampleRate(int(info.format.samplesPerSec));
    qf.setChannelCount(info.format.channels);
    qf.setSampleFormat(sampleFormatFor(info.format));
    if (qf.sampleFormat() == QAudioFormat::Unknown) {
        *error = QStringLiteral("%1 bits per sample cannot be played.").arg(info.format.bitsPerSample);
        return cWave::FormatNotSupported;
    }
    m_playData = new WaveDataDevice(info.path, info.dataOffset, info.dataBytes, this);
    if (!m_playData->open(QIODevice::ReadOnly)) {
        delete m_playData;
        m_playData = nullptr;
        *error = QStringLiteral("%1 cannot be read.").arg(info.path);
        return cWave::CannotPlayFile;
    }
    m_sink = new QAudioSink(dev, qf, this);
    // The buffer holds at least 100 ms of sound, which at 44100 Hz stereo 16-bit is 17640 bytes.
    m_sink->setBufferSize(qMax<qint64>(bufferBytes, qf.bytesForDuration(100000)));
    connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State s) {
        // This ignores a signal arriving after Stop has cleared the sink.
        if (!m_sink) return;
        // Idle alone can mean the sink ran short of data, so only idle with the device at its end
        // counts as finished.
        if ((s == QAudio::IdleState && m_playData && m_playData->atEnd()) ||
            (s == QAudio::StoppedState && m_sink->error() != QAudio::NoError)) {
            if (ended) ended();
        }
    });
    m_sink->start(m_playData);
    // A sink that fails to start is torn down at once, so no half-started player remains.
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
        Stop();
        *error = QStringLiteral("The sound output %1 could not be started.").arg(dev.description());
        return cWave::OutputFailed;
    }
    return cWave::NoError;
}

void WavePlayerQt::Stop() {
    if (m_sink) {
        // Disconnecting first keeps stop() from reaching the stateChanged handler and the ended
        // callback.
        m_sink->disconnect(this);
        m_sink->stop();
        // Deletion is deferred to the event loop, so a Stop reached from the sink's own signal
        // does not destroy it while it is still emitting.
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    if (m_playData) {
        m_playData->close();
        m_playData->deleteLater();
        m_playData = nullptr;
    }
}

void WavePlayerQt::Pause() {
    if (m_sink && m_sink->state() != QAudio::SuspendedState) m_sink->suspend();
}

void WavePlayerQt::Unpause() {
    if (m_sink && m_sink->state() == QAudio::SuspendedState) m_sink->resume();
}

qint64 WavePlayerQt::PlayedMicroseconds() const {
    // Returns the microseconds the sink has processed, or 0 when nothing plays.
    return m_sink ? m_sink->processedUSecs() : 0;
}

} // namespace rb::gui
