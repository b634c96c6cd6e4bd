#include "cVideo.h"

#include "core/scenarios/FormatTable.h"
#include "core/scenarios/Presets.h"
#include "core/text/TextHelpers.h"
#include "media/convert/ConvertErrors.h"
#include "media/probe/MediaProbe.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <cmath>

namespace rb {

namespace {
std::string localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
} // namespace

cVideo::cVideo(QObject* parent) : QObject(parent), m_job(std::make_unique<media::ConvertJob>()) {}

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
    return QString::number(static_cast<qint64>(std::llround(m_info.durationSeconds)));
}

QString cVideo::DurationText() const {
    return SecondsAsTimeString(static_cast<qint64>(std::llround(m_info.durationSeconds)));
}

int cVideo::OpenSource(const QString& path) {
    m_s.startSeconds = 0;
    m_s.lengthSeconds = 0;
    m_s.sizeLimitMB = 0;
    m_info = media::ProbeMedia(localPath(path));
    if (m_info.ok) return 0;
    const std::string why = m_info.errorText;
    m_info = media::ProbeResult{};
    m_info.errorText = why;
    return media::kSourceUnreadable;
}

int cVideo::Prepare() {
    if (!OutputFormatAt(m_s.outputFormat) || !VideoCodecAt(m_s.videoCodec) || !AudioCodecAt(m_s.audioCodec) ||
        !ResolutionAt(m_s.videoResolution))
        return media::kBadSettings;
    if (m_sourceFile.isEmpty()) return media::kSourceUnreadable;
    if (m_destinationFile.isEmpty()) return media::kDestinationFailed;
    return 0;
}

void cVideo::Start() {
    if (m_busy) {
        // The running conversion goes on and keeps its own done event; this start gets one too.
        QPointer<cVideo> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self) return;
                emit self->ConvertError(media::kBusy, QStringLiteral("A conversion is already running."));
                emit self->ConvertDone();
            },
            Qt::QueuedConnection);
        return;
    }
    const quint64 run = ++m_run;
    // Everything the worker reports is posted to this object's thread: calls posted to one
    // receiver keep their order and are dropped with the object. The worker never outlives
    // the object (the destructor waits for it).
    cVideo* me = this;
    auto post = [me, run](auto fn) {
        QMetaObject::invokeMethod(
            me,
            [me, run, fn] {
                if (me->m_run == run) fn(me);
            },
            Qt::QueuedConnection);
    };
    ControlProperties s = m_s;
    s.sourceFile = localPath(m_sourceFile);
    s.destinationFile = localPath(m_destinationFile);
    s.tagTitle = m_tagTitle.toStdString();
    s.tagAuthor = m_tagAuthor.toStdString();
    s.tagComment = m_tagComment.toStdString();

    media::ConvertEvents ev;
    ev.progress = [post](int percent, int seconds, double fps) {
        post([=](cVideo* v) { emit v->ConvertProgress(percent, seconds, fps); });
    };
    ev.error = [post](int code, const std::string& text) {
        const QString t = QString::fromStdString(text);
        post([=](cVideo* v) {
            if (!v->m_aborting) emit v->ConvertError(code, t);
        });
    };
    ev.destinationTaken = [post] { post([](cVideo* v) { v->m_destinationTaken = true; }); };
    ev.done = [post, run](bool produced) { post([=](cVideo* v) { v->finish(run, produced); }); };
    m_busy = true;
    m_aborting = false;
    m_destinationTaken = false;
    // The worker of the last run has let go before its done event was posted, so this start
    // is never refused.
    m_job->Start(s, std::move(ev));
}

void cVideo::finish(quint64 run, bool produced) {
    if (run != m_run) return;
    m_busy = false;
    if (!produced) m_destinationFile.clear();
    emit ConvertDone();
}

void cVideo::Abort() {
    if (!m_busy) return;
    m_aborting = true; // what the stopped work still reports is the abort's doing
    m_job->Abort();
}

void cVideo::Terminate() {
    m_job->Abort();
    m_job->Wait();
    ++m_run; // drops whatever the worker posted
    m_busy = false;
}

} // namespace rb
