/*
 * Adapts cVideo to the ConvertPort interface the run drives. A port either wraps a control owned
 * elsewhere or creates and owns one, and it forwards each call to that control. attach relays the
 * control's signals to the RunMachine, tagged with a lane number. MakeLane builds another owning
 * port wired to a given lane.
 */
#include "cVideoPort.h"

#include "cVideo.h"
#include "core/run/RunMachine.h"

namespace rb {

cVideoPort::cVideoPort(cVideo& control) : m_v(control) {}

// m_own is declared before m_v, so it is built first and m_v can bind to it.
cVideoPort::cVideoPort() : m_own(std::make_unique<cVideo>()), m_v(*m_own) {}

cVideoPort::~cVideoPort() = default;

// The run is the context of each connection, so the connections end when the run is destroyed.
// Each lambda carries the lane, so one run can tell its controls apart.
void cVideoPort::attach(run::RunMachine& run, int lane) {
    run::RunMachine* r = &run;
    QObject::connect(&m_v, &cVideo::SourceOpened, r, [r, lane](int code) { r->laneOpened(lane, code); });
    QObject::connect(&m_v, &cVideo::ConvertProgress, r, [r, lane](int percent, int seconds, double fps) {
        r->laneProgress(lane, percent, seconds, fps);
    });
    QObject::connect(&m_v, &cVideo::ConvertError, r,
                     [r, lane](int code, const QString& text) { r->laneError(lane, code, text); });
    QObject::connect(&m_v, &cVideo::ConvertDone, r, [r, lane] { r->laneDone(lane); });
}

// Each lane gets a fresh control of its own, wired to the same run under its lane number.
std::unique_ptr<ConvertPort> cVideoPort::MakeLane(run::RunMachine& run, int lane) {
    auto port = std::make_unique<cVideoPort>();
    port->attach(run, lane);
    return port;
}

// List settings are always applied. Number settings are applied only when present, and after the
// presets, so a given VideoBitrate overrides the rate preset's value and TypedSampleRate overrides
// AudioSampleRate.
void cVideoPort::ApplySettings(const ControlSettings& s) {
    m_v.SetOutputFormat(s.OutputFormat);
    m_v.SetVideoCodec(s.VideoCodec);
    m_v.SetVideoResolution(s.VideoResolution);
    m_v.SetVideoRatePreset(s.VideoRatePreset);
    m_v.SetVideoAspect(s.VideoAspect);
    m_v.SetFpsPreset(s.FpsPreset);
    m_v.SetAudioCodec(s.AudioCodec);
    m_v.SetAudioRatePreset(s.AudioRatePreset);
    m_v.SetAudioSampleRate(s.AudioSampleRate);
    m_v.SetAudioChannels(s.AudioChannels);
    if (s.VideoBitrate) m_v.SetVideoBitrate(*s.VideoBitrate);
    if (s.VideoMinRate) m_v.SetVideoMinRate(*s.VideoMinRate);
    if (s.VideoMaxRate) m_v.SetVideoMaxRate(*s.VideoMaxRate);
    if (s.VideoBufferSize) m_v.SetVideoBufferSize(*s.VideoBufferSize);
    if (s.QMin) m_v.SetQMin(*s.QMin);
    if (s.QMax) m_v.SetQMax(*s.QMax);
    if (s.FpsValue) m_v.SetFpsValue(*s.FpsValue);
    if (s.AudioBitrate) m_v.SetAudioBitrate(*s.AudioBitrate);
    if (s.TypedSampleRate) m_v.SetAudioSampleRate(*s.TypedSampleRate);
    m_v.SetBridge(s.Bridge);
    m_v.SetJoinedSource(s.JoinedSource);
    m_v.SetJoinAsOne(s.JoinAsOne);
}

void cVideoPort::OpenSourceAsync(const QString& path) {
    m_v.OpenSourceAsync(path);
}
// Whole seconds are parsed back from cVideo's rounded digits, so 59.5 gives 60; ExactDuration
// keeps the fraction.
int cVideoPort::DurationSeconds() const {
    return m_v.DurationSeconds().toInt();
}
double cVideoPort::ExactDuration() const {
    return m_v.SourceInfo().durationSeconds;
}
QString cVideoPort::OpenError() const {
    return QString::fromStdString(m_v.SourceInfo().errorText);
}
void cVideoPort::SetSourceFile(const QString& path) {
    m_v.SetSourceFile(path);
}
void cVideoPort::SetDestinationFile(const QString& path) {
    m_v.SetDestinationFile(path);
}
QString cVideoPort::DestinationFile() const {
    return m_v.DestinationFile();
}

// Each part left empty keeps the control's current value.
void cVideoPort::SetRange(std::optional<double> startSeconds, std::optional<double> lengthSeconds,
                          std::optional<int> sizeLimitMB) {
    if (startSeconds) m_v.SetStartSeconds(*startSeconds);
    if (lengthSeconds) m_v.SetLengthSeconds(*lengthSeconds);
    if (sizeLimitMB) m_v.SetSizeLimitMB(*sizeLimitMB);
}

void cVideoPort::SetKeyFrameCuts(bool on) {
    m_v.SetKeyFrameCuts(on);
}

// Giving tags always turns the tag flag on.
void cVideoPort::SetTags(const QString& title, const QString& author, const QString& comment) {
    m_v.SetTagFlag(true);
    m_v.SetTagTitle(title);
    m_v.SetTagAuthor(author);
    m_v.SetTagComment(comment);
}

void cVideoPort::SetReplaceExisting(bool replace) {
    m_v.SetReplaceExisting(replace);
}
bool cVideoPort::DestinationTaken() const {
    return m_v.DestinationTaken();
}
void cVideoPort::Prepare() {
    m_v.Prepare();
}
void cVideoPort::Start() {
    m_v.Start();
}
void cVideoPort::Abort() {
    m_v.Abort();
}

} // namespace rb
