/*
 * Runs one conversion as a fixed chain of steps, each returning false once it has reported. Run
 * either writes a one-line join bridge, or checks the settings, opens the source, plans the
 * streams, opens the output, runs the stage pipeline, checks that something was decoded, and
 * finishes the file. The class owns the demuxer, muxer, plan, range, size budget and pipeline, and
 * it hands the pipeline those members when it is constructed. The output is written to
 * OutputFile's temporary path and only committed onto the destination name at the end. Transcode
 * initialises libav and runs one Transcoder on the calling thread.
 */
#include "Transcoder.h"

#include "ConvertErrors.h"
#include "ConvertMessages.h"
#include "ConvertReporter.h"
#include "EncoderRules.h"
#include "OutputFile.h"
#include "ProgramStreamRepair.h"
#include "SizeBudget.h"
#include "SourceRange.h"
#include "StagePipeline.h"
#include "StreamPlan.h"
#include "StreamSetup.h"
#include "media/join/JoinList.h"
#include "media/join/JoinSource.h"
#include "media/pipeline/Demuxer.h"
#include "media/pipeline/Muxer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace rb::media {

namespace {

// Containers state durations a little past the last packet's end; a second more is a cut.
constexpr double kEarlyEndTolerance = 1.0;

// One conversion: the source opened and its range found, the streams planned and set up, the
// stages run, the file finished and put in place.
class Transcoder {
public:
    // Members are built in declaration order, not list order: m_report comes before m_plan, which
    // is given it, and m_stages is last, after every member it is handed.
    Transcoder(const ConvertSettings& s, const ConvertEvents& e, const std::atomic<bool>& abort)
        : m_s(s), m_events(e), m_abort(abort), m_report(s, e, abort), m_plan(s, m_report),
          m_stages({m_s, m_in, m_mux, m_plan, m_range, m_budget, m_report, m_abort}) {}

    bool Run() {
        // A bridge writes no media and skips planning and the pipeline altogether.
        if (m_s.bridge) return writeBridge();
        // The order is required: checkSettings sets m_oformat, which openJoined and planning use,
        // and openOutput needs the plan and the range.
        if (!checkSettings() || !openSource() || !planStreams() || !openOutput()) return false;
        if (!m_stages.Run(m_s.overlapStages)) return false;
        if (!checkDecoded() || !finish()) return false;
        // An early end is only a notice, given after the output is already committed.
        reportEarlyEnd();
        m_report.Progress(true, m_stages.OutSeconds(), m_range.Seconds(), m_stages.VideoFrames(),
                          m_stages.LimitReached());
        return true;
    }

private:
    bool aborted() const { return m_report.Aborted(); }
    bool fail(int code, const std::string& text) { return m_report.Fail(code, text); }
    const std::string& muxer() const { return m_s.container.muxer; }

    bool checkSettings() {
        if (!m_s.invalidReason.empty()) return fail(kBadSettings, m_s.invalidReason);
        if (muxer().empty()) return fail(kBadSettings, "The destination format is not known.");
        // The short muxer name is looked up in this libav build; null means the build cannot write
        // it.
        m_oformat = av_guess_format(muxer().c_str(), nullptr, nullptr);
        if (!m_oformat)
            return fail(kCodecUnavailable,
                        Lines({"This build cannot write the format.", FormatLine(m_s.container)}));
        if (m_s.destinationFile.empty()) return fail(kDestinationFailed, "No destination file is set.");
        // The comparisons are negated so that NaN, which compares false, is also rejected.
        if (!(m_s.startSeconds >= 0) || !(m_s.lengthSeconds >= 0) || m_s.sizeLimitBytes < 0)
            return fail(kBadSettings, "The range to convert is not valid.");
        return true;
    }

    bool openSource() {
        if (m_s.sourceFile.empty()) return fail(kSourceUnreadable, "No source file is set.");
        namespace fs = std::filesystem;
        std::error_code ec;
        // The non-throwing overload is used, so a missing file or a permission problem arrives in
        // ec rather than as an exception.
        const fs::file_status status = fs::status(m_s.sourceFile, ec);
        if (ec || !fs::exists(status) || fs::is_directory(status))
            return fail(kSourceUnreadable, Lines({"Cannot open the source file.", m_report.SourceLine(),
                                                  ec ? ec.message() : std::string("No such file")}));
        // A pipe or a device has no size; an ordinary empty file has nothing to convert.
        if (fs::is_regular_file(status) && fs::file_size(m_s.sourceFile, ec) == 0 && !ec)
            return fail(kSourceUnreadable, Lines({"The source file is empty.", m_report.SourceLine()}));
        // An effects script's working files (a reversed clip) go beside the output's.
        const fs::path folder = fs::path(m_s.destinationFile).parent_path();
        // A destination with no folder part puts the scratch files in the current directory.
        m_in.SetScratchFolder(folder.empty() ? "." : folder.string());
        const int err = m_s.joinedSource ? openJoined() : m_in.Open(m_s.sourceFile, &m_abort);
        if (err < 0) {
            // An abort returns false without an error report.
            if (aborted()) return false;
            // The most specific text wins: the join error, then the demuxer's own message, then
            // libav's text for the code.
            return fail(kSourceUnreadable, Lines({"Cannot open the source file.", m_report.SourceLine(),
                                                  !m_joinError.empty()          ? m_joinError
                                                  : !m_in.SourceError().empty() ? m_in.SourceError()
                                                                                : av::ErrorText(err)}));
        }
        const double duration = m_in.DurationSeconds();
        // A start at or past a known duration is refused. An unknown duration (0 or less) lets any
        // start through.
        if (duration > 0 && m_s.startSeconds >= duration)
            return fail(kBadSettings,
                        Lines({"The range starts past the end of the source.", m_report.SourceLine()}));
        // The range combines the source's first timestamp and duration with the requested start
        // and length; planStreams may narrow it later.
        m_range = SourceRange(m_in.StartSeconds(), duration, m_s.startSeconds, m_s.lengthSeconds);
        return true;
    }

    // The items a join's bridges name, read in turn as one source.
    int openJoined() {
        std::vector<JoinEntry> entries;
        std::string why;
        if (!ReadJoinList(m_s.sourceFile, &entries, &why)) {
            m_joinError = "The joined items cannot be read: " + why;
            return AVERROR_INVALIDDATA;
        }
        // The join source is given the output format, and a callback that turns each of its lines
        // into a note on the reporter.
        auto source = std::make_unique<JoinSource>(
            m_s, m_oformat, [this](const std::string& line) { m_report.Tell(kNote, line); });
        if (!source->Open(entries, &m_abort)) {
            m_joinError = source->Error();
            // An abort during opening returns AVERROR_EXIT rather than a data error.
            return m_abort.load() ? AVERROR_EXIT : AVERROR_INVALIDDATA;
        }
        // The demuxer takes ownership of the join source and reads frames from it as one input.
        return m_in.OpenFrames(std::move(source));
    }

    // A joining bridge: the source is opened to know it can be read, and a line naming it and
    // its range is written in place of a conversion.
    bool writeBridge() {
        // Run skips checkSettings on this path, so the bridge repeats the checks it needs; no
        // output format or size limit is involved.
        if (!m_s.invalidReason.empty()) return fail(kBadSettings, m_s.invalidReason);
        if (m_s.destinationFile.empty()) return fail(kDestinationFailed, "No destination file is set.");
        if (!(m_s.startSeconds >= 0) || !(m_s.lengthSeconds >= 0))
            return fail(kBadSettings, "The range to convert is not valid.");
        if (!openSource()) return false;
        // MainStream returns a negative value when the source has no stream of that type.
        if (m_in.MainStream(AVMEDIA_TYPE_VIDEO) < 0 && m_in.MainStream(AVMEDIA_TYPE_AUDIO) < 0)
            return fail(kSourceUnreadable,
                        Lines({"The source has no video or audio stream that can be decoded.",
                               m_report.SourceLine()}));
        JoinEntry entry;
        std::error_code ec;
        // The path is made absolute and normalised so the line still names the file when read from
        // another folder; if that fails, the path is kept as given.
        const std::filesystem::path absolute = std::filesystem::absolute(m_s.sourceFile, ec);
        entry.path = ec ? m_s.sourceFile : absolute.lexically_normal().string();
        entry.startSeconds = m_s.startSeconds;
        entry.lengthSeconds = m_s.lengthSeconds;
        entry.asOne = m_s.joinAsOne;
        const std::string line = JoinEntryLine(entry);
        // The line goes to the temporary path, and commitOutput renames it onto the destination.
        m_out = std::make_unique<OutputFile>(m_s.destinationFile, m_s.replaceExisting);
        int e = 0; // the first error's number
        FILE* f = std::fopen(m_out->TempPath().c_str(), "wb");
        // errno is kept only from the first failing call, so later calls cannot overwrite it. E.g.
        // when fopen fails, e holds its errno and the EOF from the skipped fclose changes nothing.
        if (!f) e = errno;
        const bool written = f && std::fwrite(line.data(), 1, line.size(), f) == line.size();
        if (f && !written) e = errno;
        const int closed = f ? std::fclose(f) : EOF;
        if (closed != 0 && !e) e = errno;
        if (!written || closed != 0) {
            return fail(kDestinationFailed,
                        Lines({"Writing the output file failed: " + std::string(std::strerror(e)) + ".",
                               m_report.DestinationLine()}));
        }
        if (aborted() || !commitOutput()) return false;
        // The whole range is reported as done, with zero frames and no limit reached.
        m_report.Progress(true, m_range.Seconds(), m_range.Seconds(), 0, false);
        return true;
    }

    // Moves the finished output onto its name; a file that took the name meanwhile is told as
    // taken, not as a failure.
    bool commitOutput() {
        std::string why;
        // When the name was taken meanwhile and a destinationTaken handler exists, the event is
        // raised and the run is marked failed without a Fail message. Without a handler, or after
        // an abort, it is an ordinary destination failure.
        if (!m_out->Commit(&why)) {
            if (m_out->Taken() && m_events.destinationTaken && !aborted()) {
                m_events.destinationTaken();
                m_report.SetFailed();
                return false;
            }
            return fail(kDestinationFailed,
                        Lines({"The output file cannot be put in place.", m_report.DestinationLine(), why}));
        }
        return true;
    }

    bool planStreams() {
        // Make reports its own failures.
        if (!m_plan.Make(m_oformat, m_in)) return false;
        // Key-frame cuts adjust the range to the copied picture's key frames before the seek, so
        // the seek targets the adjusted start.
        if (m_s.keyFrameCuts) m_range.CutAtKeyFrames(m_plan.CopiedPicture());
        // The seek offset is relative to the source's first timestamp, e.g. source start 1.4 s and
        // range start 10 s seek to 8.6 s.
        if (m_range.Start() > m_in.StartSeconds())
            m_in.SeekBefore(m_range.Start() - m_in.StartSeconds()); // else from the start
        return true;
    }

    bool openOutput() {
        m_out = std::make_unique<OutputFile>(m_s.destinationFile, m_s.replaceExisting);
        // The file is created first: a folder that cannot be written fails before any heavy work.
        int r = m_mux.Open(m_oformat, m_out->TempPath(), &m_abort);
        if (r < 0) {
            if (aborted()) return false;
            // A muxer with no context failed before any file existed, so the problem is reported
            // as a setup failure rather than a destination failure.
            if (!m_mux.Context())
                return fail(kEncodeFailed, Lines({"The output cannot be set up.", av::ErrorText(r)}));
            return fail(kDestinationFailed, m_report.DestinationError("Cannot create the output file", r));
        }
        StreamSetup setup(m_s, m_oformat, m_in, m_mux, m_range, m_plan, m_report);
        // The sound is encoded first, so that sizeBudget sees its opened encoder when the
        // picture's rate is chosen.
        m_plan.PutSoundFirst();
        for (auto& st : m_plan.Streams()) {
            // Copied streams need no encoder; they get their bitstream filter in AddToOutput.
            if (!st->copy && !setup.Encode(*st)) return false;
            if (aborted()) return false;
        }
        // For writing, streams are then ordered with the picture first, so the file's stream order
        // differs from the order they were encoded in.
        m_plan.PutPictureFirst();
        for (auto& st : m_plan.Streams())
            if (!setup.AddToOutput(*st)) return false;
        m_mux.SetTag("title", m_s.tags.title);
        // The key that holds the author depends on the muxer.
        m_mux.SetTag(av::AuthorKey(muxer()), m_s.tags.author);
        m_mux.SetTag("comment", m_s.tags.comment);
        if (muxer() == "ogg") m_mux.CopyTagsToStreams(); // Ogg keeps its comments in each stream's header
        // The header is written only after every stream and tag has been added.
        r = m_mux.WriteHeader();
        if (r < 0) {
            if (aborted()) return false;
            // A file error number means the disk or folder failed, not the settings, and gets the
            // destination message.
            if (const int e = m_mux.FileError())
                return fail(kDestinationFailed,
                            m_report.DestinationError("Writing the output file failed", e));
            return fail(kEncodeFailed, Lines({"The " + FormatName(m_s.container) +
                                                  " file cannot be started with these settings.",
                                              av::ErrorText(r)}));
        }
        if (m_s.sizeLimitBytes > 0) {
            // The header bytes are counted from the muxer's position right after the header, on
            // top of the format's overhead.
            m_budget = SizeBudget(m_s.sizeLimitBytes, OverheadFor(muxer()));
            m_budget.SetHeaderBytes(m_mux.Position());
            // A limit already exceeded by the header and overhead alone is refused before any
            // encoding.
            if (m_budget.Projected() > m_budget.Limit())
                return fail(kSizeLimitTooSmall, Lines({"The size limit is too small for this format.",
                                                       m_report.DestinationLine()}));
        }
        // The pipeline is prepared last, once every stream, the header and the budget exist.
        return m_stages.Prepare();
    }

    bool checkDecoded() {
        // Only a stream that was sent packets but decoded no frames fails; a stream that got no
        // packets passes.
        for (const auto& st : m_plan.Streams())
            if (!st->copy && st->dec.PacketsSent() > 0 && st->dec.FramesDecoded() == 0)
                return fail(kDecodeFailed, Lines({std::string("The ") + st->kind() +
                                                      " stream of the source cannot be decoded.",
                                                  m_report.SourceLine()}));
        // When nothing was written, a reached size limit tells a too-small limit apart from an
        // empty range.
        if (!m_stages.WroteAny()) {
            if (m_stages.LimitReached())
                return fail(kSizeLimitTooSmall, Lines({"The size limit is too small for this format.",
                                                       m_report.DestinationLine()}));
            return fail(kDecodeFailed,
                        Lines({"Nothing could be read from the source in the range to convert.",
                               m_report.SourceLine()}));
        }
        return true;
    }

    bool finish() {
        const int r = m_mux.Finish();
        // The abort is checked before the result, so an aborted finish reports nothing.
        if (aborted()) return false;
        if (r < 0)
            return fail(kDestinationFailed, m_report.DestinationError("Writing the output file failed", r));
        // An MPEG program stream carrying AC-3 gets a pass over the temporary file, before the
        // size check and the commit.
        if (muxer() == "mpeg" && m_plan.WritesAc3()) {
            std::string why;
            if (DropMisleadingAc3Timestamps(m_out->TempPath(), &why) < 0)
                return fail(kDestinationFailed, Lines({"Writing the output file failed: " + why + ".",
                                                       m_report.DestinationLine()}));
        }
        // The size is checked on the finished temporary file. A stat failure skips the check.
        if (m_budget.Active()) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(m_out->TempPath(), ec);
            if (!ec && int64_t(size) > m_budget.Limit())
                return fail(kSizeLimitTooSmall, Lines({"The output came out larger than the size limit.",
                                                       m_report.DestinationLine()}));
        }
        // Commit is the last step, so the destination name only ever gets a complete file.
        return commitOutput();
    }

    // A source that ends well before the duration its header states (a download cut short,
    // a copy that stopped) gives a shorter output; the user is told so, and the output stays.
    void reportEarlyEnd() {
        const double stated = m_in.DurationSeconds();
        const double reached = m_in.Reached();
        // A join's length is the sum its items' headers state, which only its reading makes exact.
        if (m_s.joinedSource) return;
        // A notice needs the stages to have read to the end, positive reached and stated times,
        // and a stated duration that is not a guess.
        if (!m_stages.ReadToEnd() || reached <= 0 || stated <= 0 ||
            m_in.DurationGuessed()) // a guess, not a statement
            return;
        // The expected end is the range's end relative to the source start, capped by the stated
        // duration. E.g. start 0, range end 600, stated 3600 gives 600; reached 598.5 is below 599
        // and is told, while 599.2 is not.
        const double expected =
            m_range.HasEnd() ? std::min(m_range.End() - m_in.StartSeconds(), stated) : stated;
        if (reached >= expected - kEarlyEndTolerance) return;
        // Reached is floored and stated is rounded, e.g. 598.7 and 3600.4 show as 598 and 3600
        // seconds.
        m_report.Tell(kSourceEndedEarly,
                      Lines({"The source ended early, at " + ClockText(int64_t(std::floor(reached))) +
                                 " of " + ClockText(std::llround(stated)) + ".",
                             m_report.SourceLine()}));
    }

    const ConvertSettings& m_s;
    const ConvertEvents& m_events;
    const std::atomic<bool>& m_abort;
    ConvertReporter m_report;

    // Null until checkSettings finds the format.
    const AVOutputFormat* m_oformat = nullptr;
    Demuxer m_in;
    std::unique_ptr<OutputFile> m_out; // declared before m_mux: the file is closed before it is removed
    Muxer m_mux;
    StreamPlan m_plan;
    // Replaced in openSource once the source's times are known.
    SourceRange m_range;
    SizeBudget m_budget;
    // Set only by openJoined and read by openSource's message.
    std::string m_joinError;
    StagePipeline m_stages;
};

} // namespace

bool Transcode(const ConvertSettings& settings, const ConvertEvents& events, const std::atomic<bool>& abort) {
    av::InitLibav();
    Transcoder t(settings, events, abort);
    return t.Run();
}

} // namespace rb::media
