/*
 * Keeps the conversion settings in m_s and the opened source's probe in m_info, and runs two
 * owner-thread jobs: m_open probes and m_convert converts. Start copies m_s, together with the
 * item's paths and tags, into the conversion job, and that job's events come back as signals.
 * Probe results go through takeProbe. The m_terminated generation lets Terminate silence refusals
 * that are already posted.
 */
#include "cVideo.h"

#include "core/scenarios/FormatTable.h"
#include "core/scenarios/Presets.h"
#include "core/text/TextHelpers.h"
#include "media/convert/ConvertErrors.h"
#include "media/convert/ConvertJob.h"
#include "media/probe/MediaProbe.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <cmath>

namespace rb {

namespace {
// Gives the path in the file system's local byte encoding, which is the form the probe and the
// conversion take.
std::string localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
} // namespace

cVideo::cVideo(QObject* parent) : QObject(parent) {}

cVideo::~cVideo() {
    Terminate();
}

void cVideo::SetVideoRatePreset(int v) {
    m_s.videoRatePreset = v;
    const VideoRateValues r = VideoRatePresetValues(v);
    m_s.videoBitrate = r.bitrate;
    m_s.videoMinRate = r.minRate;
    m_s.videoMaxRate = r.maxRate;
    m_s.videoBufferSize = r.bufferSize;
    m_s.qMin = r.qMin;
    m_s.qMax = r.qMax;
}

void cVideo::SetAudioRatePreset(int v) {
    m_audioRatePreset = v;
    m_s.audioBitrate = AudioRatePresetValue(v);
}

void cVideo::SetAudioSamplePreset(int v) {
    m_audioSamplePreset = v;
    m_s.audioSampleRate = AudioSamplePresetValue(v);
}

QString cVideo::DurationSeconds() const {
    // llround rounds halves away from zero, so 59.5 seconds reads as 60.
    return QString::number(static_cast<qint64>(std::llround(m_info.durationSeconds)));
}

QString cVideo::DurationText() const {
    return SecondsAsTimeString(static_cast<qint64>(std::llround(m_info.durationSeconds)));
}

void cVideo::resetRange() {
    m_s.startSeconds = 0;
    m_s.lengthSeconds = 0;
    m_s.sizeLimitMB = 0;
    m_s.keyFrameCuts = false;
}

// A failed probe keeps only its error text, so the information getters read empty while the reason
// stays readable.
int cVideo::takeProbe(media::ProbeResult r) {
    m_info = std::move(r);
    if (m_info.ok) return 0;
    const std::string why = m_info.errorText;
    m_info = media::ProbeResult{};
    m_info.errorText = why;
    return media::kSourceUnreadable;
}

int cVideo::OpenSource(const QString& path) {
    resetRange();
    const std::string file = localPath(path);
    return takeProbe(m_s.joinedSource ? media::ProbeJoined(file) : media::ProbeMedia(file));
}

void cVideo::OpenSourceAsync(const QString& path) {
    // A second probe is refused, not queued. The refusal is posted rather than emitted, so
    // SourceOpened never arrives inside this call, and the captured generation drops it after a
    // Terminate.
    if (m_open.running()) {
        QPointer<cVideo> self(this);
        const quint64 terminated = m_terminated;
        QMetaObject::invokeMethod(
            this,
            [self, terminated] {
                if (self && self->m_terminated == terminated) emit self->SourceOpened(media::kBusy);
            },
            Qt::QueuedConnection);
        return;
    }
    resetRange();
    job::Work w;
    // The path and the joined flag are captured at the call, so setting changes made later don't
    // reach this probe.
    w.body = [this, file = localPath(path), joined = m_s.joinedSource](job::Run& run) -> job::Event {
        media::ProbeResult r =
            joined ? media::ProbeJoined(file, &run.AbortFlag()) : media::ProbeMedia(file, &run.AbortFlag());
        // The returned event, not the worker, stores the probe and emits, so m_info is written on
        // the owning thread.
        return [this, r = std::move(r)] { emit SourceOpened(takeProbe(r)); };
    };
    // Stands in when the work delivers no event of its own, so the one SourceOpened still follows,
    // carrying a failed probe with this text.
    w.unfinished = [this] {
        media::ProbeResult r;
        r.errorText = "Opening the file was stopped.";
        emit SourceOpened(takeProbe(r));
    };
    m_open.start(std::move(w));
}

// Settings positions are checked before the files, so bad settings with an empty source still give
// kBadSettings.
int cVideo::Prepare() {
    if (!OutputFormatAt(m_s.outputFormat) || !VideoCodecAt(m_s.videoCodec) || !AudioCodecAt(m_s.audioCodec) ||
        !ResolutionAt(m_s.videoResolution))
        return media::kBadSettings;
    if (m_sourceFile.isEmpty()) return media::kSourceUnreadable;
    if (m_destinationFile.isEmpty()) return media::kDestinationFailed;
    return 0;
}

void cVideo::Start() {
    if (m_convert.running()) {
        // The running conversion goes on and keeps its own done event; this start gets one too.
        QPointer<cVideo> self(this);
        const quint64 terminated = m_terminated;
        QMetaObject::invokeMethod(
            this,
            [self, terminated] {
                if (!self || self->m_terminated != terminated) return;
                emit self->ConvertError(media::kBusy, QStringLiteral("A conversion is already running."));
                emit self->ConvertDone();
            },
            Qt::QueuedConnection);
        return;
    }
    // A copy, so setters called during the conversion change only the next one.
    ControlProperties s = m_s;
    s.sourceFile = localPath(m_sourceFile);
    s.destinationFile = localPath(m_destinationFile);
    s.tagTitle = m_tagTitle.toStdString();
    s.tagAuthor = m_tagAuthor.toStdString();
    s.tagComment = m_tagComment.toStdString();
    s.bridge = m_bridge;

    // The job calls these on this object's thread, in order, and none of an old run.
    media::ConvertEvents ev;
    ev.progress = [this](int percent, int seconds, double fps) {
        emit ConvertProgress(percent, seconds, fps);
    };
    ev.error = [this](int code, const std::string& text) {
        // What the stopped work still reports is the abort's doing.
        if (!m_aborting) emit ConvertError(code, QString::fromStdString(text));
    };
    ev.destinationTaken = [this] { m_destinationTaken = true; };
    ev.done = [this](bool produced) {
        // When nothing was produced, DestinationFile reads empty by the time ConvertDone is
        // handled.
        if (!produced) m_destinationFile.clear();
        emit ConvertDone();
    };
    // Reset for each run, so an earlier abort or taken destination doesn't carry over.
    m_aborting = false;
    m_destinationTaken = false;
    m_convert.start(media::ConvertJob::Work(ToMediaSettings(s), std::move(ev)));
}

void cVideo::Abort() {
    // The probe is aborted even when no conversion runs. m_aborting is set only for a running
    // conversion, and before its abort, so the errors the stopping work still reports are
    // silenced.
    m_open.abort();
    if (!m_convert.running()) return;
    m_aborting = true;
    m_convert.abort();
}

void cVideo::Terminate() {
    // Bumping the generation makes every refusal queued so far drop itself; the destructor relies
    // on this too.
    ++m_terminated;
    m_open.stop();
    m_convert.stop();
}

} // namespace rb
