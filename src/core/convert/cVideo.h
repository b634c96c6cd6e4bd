#pragma once
// The media conversion control: probes a file and converts one source into one output,
// reporting by signals. The conversion, and an OpenSourceAsync, run on worker threads under
// the job contract (core/ownerthread/OwnerJob.h): every signal arrives on the thread that owns the
// control, in order, and exactly one ConvertDone follows every Start, also after an error, an
// abort or a Start refused because a conversion is running; exactly one SourceOpened follows
// every OpenSourceAsync.
//
// ConvertError carries a code of media/convert/ConvertErrors.h: 6 (a value was moved to the
// nearest one the encoder takes) and 11 (the source ended before its stated duration) are
// warnings and the conversion goes on; any other code is a failure, after which nothing was
// produced.
//
// List settings take the control position (list position + 1); number settings take the
// scenario's number and are left alone when it is "-1". Settings persist between
// conversions; opening a source resets the range to the whole file.
#include "ControlProperties.h"
#include "core/ownerthread/OwnerJob.h"
#include "media/probe/ProbeResult.h"

#include <QObject>
#include <QString>

namespace rb {

class cVideo : public QObject {
    Q_OBJECT
public:
    explicit cVideo(QObject* parent = nullptr);
    ~cVideo() override;

    // ---- Scenario settings ----
    int OutputFormat() const { return m_s.outputFormat; }
    void SetOutputFormat(int v) { m_s.outputFormat = v; }
    int VideoCodec() const { return m_s.videoCodec; }
    void SetVideoCodec(int v) { m_s.videoCodec = v; }
    int VideoResolution() const { return m_s.videoResolution; }
    void SetVideoResolution(int v) { m_s.videoResolution = v; }
    int VideoRatePreset() const { return m_s.videoRatePreset; }
    // Also fills VideoBitrate, VideoMinRate, VideoMaxRate, VideoBufferSize, QMin and QMax.
    void SetVideoRatePreset(int v);
    int VideoAspect() const { return m_s.videoAspect; }
    void SetVideoAspect(int v) { m_s.videoAspect = v; }
    int FpsPreset() const { return m_s.fpsPreset; }
    void SetFpsPreset(int v) { m_s.fpsPreset = v; }
    int AudioCodec() const { return m_s.audioCodec; }
    void SetAudioCodec(int v) { m_s.audioCodec = v; }
    int AudioRatePreset() const { return m_audioRatePreset; }
    // Also fills AudioBitrate.
    void SetAudioRatePreset(int v);
    int AudioSamplePreset() const { return m_audioSamplePreset; }
    // Also fills AudioSampleRate.
    void SetAudioSamplePreset(int v);
    // 0 the source's, 1 mono, 2 stereo.
    int AudioChannels() const { return m_s.audioChannels; }
    void SetAudioChannels(int v) { m_s.audioChannels = v; }
    // Hertz; a value under 1000 names kilohertz (44 is 44100); 0 or less keeps the source's.
    int AudioSampleRate() const { return m_s.audioSampleRate; }
    void SetAudioSampleRate(int v) { m_s.audioSampleRate = v; }

    // kbit/s (the buffer in kbit); quantisers 1..31; -1 when not set.
    int VideoBitrate() const { return m_s.videoBitrate; }
    void SetVideoBitrate(int v) { m_s.videoBitrate = v; }
    int VideoMinRate() const { return m_s.videoMinRate; }
    void SetVideoMinRate(int v) { m_s.videoMinRate = v; }
    int VideoMaxRate() const { return m_s.videoMaxRate; }
    void SetVideoMaxRate(int v) { m_s.videoMaxRate = v; }
    int VideoBufferSize() const { return m_s.videoBufferSize; }
    void SetVideoBufferSize(int v) { m_s.videoBufferSize = v; }
    int QMin() const { return m_s.qMin; }
    void SetQMin(int v) { m_s.qMin = v; }
    int QMax() const { return m_s.qMax; }
    void SetQMax(int v) { m_s.qMax = v; }
    int AudioBitrate() const { return m_s.audioBitrate; }
    void SetAudioBitrate(int v) { m_s.audioBitrate = v; }
    double FpsValue() const { return m_s.fpsValue; }
    void SetFpsValue(double v) { m_s.fpsValue = v; }

    // ---- The item ----
    QString SourceFile() const { return m_sourceFile; }
    void SetSourceFile(const QString& v) { m_sourceFile = v; }
    // Reads back empty in ConvertDone when the conversion produced nothing.
    QString DestinationFile() const { return m_destinationFile; }
    void SetDestinationFile(const QString& v) { m_destinationFile = v; }
    // False: the finished file goes in place only while no file of that name is there.
    bool ReplaceExisting() const { return m_s.replaceExisting; }
    void SetReplaceExisting(bool v) { m_s.replaceExisting = v; }
    // Read in ConvertDone: without ReplaceExisting, a file of the destination's name appeared
    // during the conversion, and the finished file was dropped to leave it alone.
    bool DestinationTaken() const { return m_destinationTaken; }
    // Seconds from the start; seconds to convert, 0 to the end (fractions of a second too);
    // megabytes, 0 for no limit.
    double StartSeconds() const { return m_s.startSeconds; }
    void SetStartSeconds(double v) { m_s.startSeconds = v; }
    double LengthSeconds() const { return m_s.lengthSeconds; }
    void SetLengthSeconds(double v) { m_s.lengthSeconds = v; }
    int SizeLimitMB() const { return m_s.sizeLimitMB; }
    void SetSizeLimitMB(int v) { m_s.sizeLimitMB = v; }
    // A copied picture's range begins and ends at the key frames at or before its seconds, so
    // that ranges cut at the same seconds join up.
    bool KeyFrameCuts() const { return m_s.keyFrameCuts; }
    void SetKeyFrameCuts(bool v) { m_s.keyFrameCuts = v; }
    bool TagFlag() const { return m_s.tagFlag; }
    void SetTagFlag(bool v) { m_s.tagFlag = v; }
    QString TagTitle() const { return m_tagTitle; }
    void SetTagTitle(const QString& v) { m_tagTitle = v; }
    QString TagAuthor() const { return m_tagAuthor; }
    void SetTagAuthor(const QString& v) { m_tagAuthor = v; }
    QString TagComment() const { return m_tagComment; }
    void SetTagComment(const QString& v) { m_tagComment = v; }
    // Joining bridges: each conversion from here on writes the line of a join that names its
    // source and range (see media ConvertSettings::bridge). Off makes ordinary conversions again.
    void SetBridge(bool on) { m_bridge = on; }
    bool Bridge() const { return m_bridge; }
    // With bridges: the parts of one recording are read as one, as the user asked.
    void SetJoinAsOne(bool on) { m_s.joinAsOne = on; }
    bool JoinAsOne() const { return m_s.joinAsOne; }
    // A source made of joining bridges appended one after another (media ConvertSettings).
    void SetJoinedSource(bool on) { m_s.joinedSource = on; }
    bool JoinedSource() const { return m_s.joinedSource; }
    // Encoder and decoder threads; 0 uses every core.
    int ThreadCount() const { return m_s.threadCount; }
    void SetThreadCount(int v) { m_s.threadCount = v; }

    // ---- Of the opened source (read-only) ----
    QString DurationSeconds() const; // whole seconds, rounded, as digits
    QString DurationText() const;    // "H:MM:SS"
    QString InfoVideoCodec() const { return text(m_info.videoCodec); }
    QString InfoVideoResolution() const { return text(m_info.videoResolution); }
    QString InfoVideoFps() const { return text(m_info.videoFps); }
    QString InfoVideoBitrate() const { return text(m_info.videoBitrate); }
    QString InfoAudioCodec() const { return text(m_info.audioCodec); }
    QString InfoAudioSample() const { return text(m_info.audioSample); }
    QString InfoAudioBitrate() const { return text(m_info.audioBitrate); }
    int InfoAudioChannels() const { return m_info.audioChannels; }
    // The whole probe, for callers that want more than the texts.
    const media::ProbeResult& SourceInfo() const { return m_info; }

    // ---- Operations ----
    // 0 when the file was opened and a stream of it decoded, else non-zero (and the
    // information values are cleared). Resets StartSeconds, LengthSeconds and SizeLimitMB.
    int OpenSource(const QString& path);
    // The same without waiting: the range is reset at once, the file is probed on a worker
    // thread, and SourceOpened gives what OpenSource would have returned, the information
    // values being set by then. Abort stops the probe (a non-zero code follows); another call
    // while one is pending gets kBusy in a SourceOpened of its own.
    void OpenSourceAsync(const QString& path);
    bool IsOpening() const { return m_open.running(); }
    // Checks the settings: 0, or the error code Start would report for them.
    int Prepare();
    // Converts SourceFile into DestinationFile; the rest happens in the signals.
    void Start();
    // Stops the running conversion; its ConvertDone still follows, without a ConvertError:
    // an abort is no failure. Stops a pending OpenSourceAsync too. Nothing when idle.
    void Abort();
    // Stops any conversion and opening, and gives them the grace to end; events still
    // pending are not delivered.
    void Terminate();
    bool IsConverting() const { return m_convert.running(); }

signals:
    void ConvertProgress(int percent, int seconds, double fps);
    void ConvertError(int code, const QString& text);
    void ConvertDone();
    void SourceOpened(int code);

private:
    static QString text(const std::string& s) { return QString::fromStdString(s); }
    void resetRange();
    int takeProbe(media::ProbeResult r);

    ControlProperties m_s;
    int m_audioRatePreset = 1;
    int m_audioSamplePreset = 1;
    QString m_sourceFile;
    QString m_destinationFile;
    QString m_tagTitle;
    QString m_tagAuthor;
    QString m_tagComment;
    bool m_bridge = false;
    media::ProbeResult m_info;

    ownerthread::OwnerJob m_convert{this};
    ownerthread::OwnerJob m_open{this};
    quint64 m_terminated = 0; // refusals posted before a Terminate are dropped
    bool m_aborting = false;
    bool m_destinationTaken = false;
};

} // namespace rb
