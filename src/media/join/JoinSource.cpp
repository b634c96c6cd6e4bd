/*
 * Turns a list of join entries into one stream of decoded frames in the output's format. Open
 * probes every entry, fixes the picture and sound format from the first item that has each, sums
 * the expected length and groups entries that continue one recording. Read gives out queued frames
 * first, then black or silence that is owed, then advances the current group with step, or opens
 * the next one with openItem. Frames pass through take, which holds the latest one back, and emit,
 * which restamps them from the running counters in m_out. finishItem uses the held frame to cut
 * each item exactly on its seam on the shared timeline.
 */
#include "JoinSource.h"

#include "media/av/Timestamps.h"
#include "media/convert/EncoderChoice.h"
#include "media/convert/EncoderRules.h"
#include "media/convert/PictureLayout.h"
#include "media/convert/SourceRange.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace rb::media {

namespace {

// The times of two parts of one recording meet within this much: a program stream's sound and
// picture are cut a little apart, so the next part's first packet can be a little before the
// last part's end.
constexpr double kSeamTolerance = 1.5;
// Silence is made in blocks of this many samples.
constexpr int kSilenceBlock = 1024;
// Sound decoded past the length its container states, by no more than this, is the encoder's
// padding of its last block (AAC's, which the MP4 reader leaves on), not part of the item.
constexpr double kEndPadding = 0.1;

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Two decimals, so a gap of -120 becomes "-120.00".
std::string secondsText(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s);
    return buf;
}

// Only picture and sound streams are listed, and attached pictures are skipped, so cover art does
// not make two parts' streams differ. end is start plus the container's duration, on the file's
// own clock.
PartInfo Describe(const Demuxer& in, const JoinEntry& entry) {
    PartInfo info;
    const AVFormatContext* ic = in.Context();
    info.format = ic && ic->iformat ? ic->iformat->name : "";
    for (unsigned i = 0; i < in.StreamCount(); ++i) {
        const AVStream* st = in.Stream(int(i));
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        PartInfo::Stream s;
        s.type = par->codec_type;
        s.codec = par->codec_id;
        s.width = par->width;
        s.height = par->height;
        s.sampleRate = par->sample_rate;
        s.channels = par->ch_layout.nb_channels;
        info.streams.push_back(s);
    }
    info.start = in.StartSeconds();
    info.end = info.start + in.DurationSeconds();
    info.hasRange = entry.HasRange();
    return info;
}

} // namespace

// why is set only once both parts are real candidates (same kind of file or asked), so Open logs
// nothing for ordinary unrelated items. Example: previous ends at 120.0 and next starts at 121.2,
// a gap of 1.2, so it continues; a next start of 0 gives "its time jumps by -120.00 s".
bool ContinuesRecording(const PartInfo& previous, const PartInfo& next, bool asked, std::string* why) {
    why->clear();
    // An item with a start or length of its own is never merged, so a group's range always comes
    // from a single entry.
    if (previous.hasRange || next.hasRange) return false;
    const bool stream = previous.format == next.format && (next.format == "mpeg" || next.format == "mpegts");
    if (!asked && !stream) return false;
    if (previous.format != next.format || previous.streams != next.streams || next.streams.empty()) {
        *why = previous.format != next.format ? "it is another kind of file" : "its streams differ";
        return false;
    }
    // When asked, the times may restart; Open then marks the group to be mended.
    if (asked) return true;
    const double gap = next.start - previous.end;
    if (std::fabs(gap) <= kSeamTolerance) return true;
    *why = "its time jumps by " + secondsText(gap) + " s";
    return false;
}

// Holds one group's reading state. Each pair is indexed 0 for picture and 1 for sound; an index of
// -1 or a false has means the output does not take that kind from this item.
struct JoinSource::Item {
    size_t group = 0;
    Demuxer in;
    int stream[2] = {-1, -1};
    Decoder dec[2];
    FilterGraph graph[2];
    bool has[2] = {false, false}; // the item gives this kind
    // The latest frame end seen, in the stream's time base, handed to the graph's Close so the
    // filters know where input stopped.
    int64_t inputEnd[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE};
    bool inputEnded = false;
    bool graphEnded[2] = {false, false};
    av::FramePtr held[2];           // the last frame made, given out once the next one comes
    int64_t made[2] = {0, 0};       // frames, samples the item has made
    int64_t soundEnd = -1;          // where its container says its sound ends, in samples; -1 unknown
    JoinedTimeline timeline;
    bool mend = false;
    av::PacketPtr packet = av::MakePacket();
    av::FramePtr decoded = av::MakeFrame();
};

JoinSource::JoinSource(const ConvertSettings& settings, const AVOutputFormat* format,
                       std::function<void(const std::string&)> notify)
    : m_s(settings), m_format(format), m_notify(std::move(notify)) {}

JoinSource::~JoinSource() = default;

std::string JoinSource::itemName(size_t index) const {
    return index < m_entries.size() ? fileName(m_entries[index].path) : std::string();
}

// The formats come from the first item with a picture and the first with sound, and every later
// item is scaled and resampled into them. A failing item ends Open at once, and m_error names it
// by its 1-based position.
bool JoinSource::Open(const std::vector<JoinEntry>& entries, const std::atomic<bool>* abort) {
    m_abort = abort;
    m_entries = entries;
    m_groups.clear();
    m_restarts.clear();
    m_seconds = 0;
    if (m_entries.empty()) {
        m_error = "There is nothing to join.";
        return false;
    }
    // The frame, rate and sound format the output's encoders will be given, from the first
    // item that has a picture, and the first that has sound.
    const EncoderChoice vc = ChooseVideoEncoder(m_s.video, m_s.container, m_format, nullptr);
    const EncoderChoice ac = ChooseAudioEncoder(m_s.audio, m_s.container, m_format, nullptr);
    // A kind is carried only when the encoder choice keeps it and an encoder was found.
    const bool outVideo = vc.keep && vc.encoder, outAudio = ac.keep && ac.encoder;
    bool anyVideo = false, anyAudio = false;

    std::vector<PartInfo> infos;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const JoinEntry& e = m_entries[i];
        Demuxer in;
        const int r = in.Open(e.path, abort);
        if (r < 0) {
            // An abort is reported by the false return alone, with m_error left as it was.
            if (abort && abort->load()) return false;
            m_error = "Item " + std::to_string(i + 1) + " of the join cannot be opened: " + e.path + "\n" +
                      (in.SourceError().empty() ? av::ErrorText(r) : in.SourceError());
            return false;
        }
        const int v = in.MainStream(AVMEDIA_TYPE_VIDEO), a = in.MainStream(AVMEDIA_TYPE_AUDIO);
        if (v < 0 && a < 0) {
            m_error =
                "Item " + std::to_string(i + 1) + " of the join has no video or audio stream: " + e.path;
            return false;
        }
        if (outVideo && v >= 0 && !anyVideo) {
            anyVideo = true;
            const AVStream* st = in.Stream(v);
            SourcePicture sp;
            sp.width = st->codecpar->width;
            sp.height = st->codecpar->height;
            sp.pixelFormat =
                st->codecpar->format >= 0 ? AVPixelFormat(st->codecpar->format) : AV_PIX_FMT_YUV420P;
            sp.sampleAspect = av_guess_sample_aspect_ratio(in.Context(), const_cast<AVStream*>(st), nullptr);
            sp.frameRate = av_guess_frame_rate(in.Context(), const_cast<AVStream*>(st), nullptr);
            // An unknown rate, or one above 240, falls back to 25 frames per second.
            if (!av::Valid(sp.frameRate) || av_q2d(sp.frameRate) > 240) sp.frameRate = {25, 1};
            sp.displayMatrix = av::DisplayMatrix(st);
            std::vector<std::string> notes; // the conversion tells them when it sets up
            const PictureLayout layout = LayOutPicture(m_s.video, vc.encoder, sp, &notes);
            m_video.width = layout.areaWidth;
            m_video.height = layout.areaHeight;
            m_video.pixelFormat = layout.pixelFormat;
            m_video.sampleAspect = layout.frameSar;
            m_video.frameRate = layout.frameRate;
            // One tick per frame, so emit can advance a picture's pts by exactly 1.
            m_video.timeBase = av_inv_q(layout.frameRate);
        }
        if (outAudio && a >= 0 && !anyAudio) {
            anyAudio = true;
            const AVCodecParameters* par = in.Stream(a)->codecpar;
            std::string note;
            // The source's rate is used unless the settings name one; AdaptSampleRate can still
            // change it to suit the encoder and container.
            const int wantedRate = m_s.audio.sampleRate > 0 ? m_s.audio.sampleRate : par->sample_rate;
            const int rate = av::AdaptSampleRate(ac.encoder, m_format, wantedRate, &note);
            const av::ChannelLayout wanted = m_s.audio.channels > 0
                                                 ? av::ChannelLayout::Default(m_s.audio.channels)
                                                 : av::ChannelLayout::Named(par->ch_layout);
            av::AdaptChannels(ac.encoder, m_format, wanted.get(), m_audio.layout.ptr(), &note);
            m_audio.sampleRate = rate;
            m_audio.sampleFormat = AV_SAMPLE_FMT_FLT;
            m_audio.timeBase = {1, rate};
        }
        infos.push_back(Describe(in, e));
        const double duration = in.DurationSeconds();
        // Expected length: the stated length, otherwise what follows the start, never below zero.
        // A 60 s file gives 10 s from a start of 50, and 0 s from a start of 70.
        m_seconds += e.lengthSeconds > 0 ? e.lengthSeconds : std::max(0.0, duration - e.startSeconds);
    }
    m_wantVideo = anyVideo && m_video.width > 0 && m_video.height > 0;
    m_wantAudio = anyAudio && m_audio.sampleRate > 0 && m_audio.layout.Channels() > 0;

    // The parts of one recording, read as one.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // The candidate is compared with the last member of the current group, so in A, B, C the
        // test for C is against B. asked needs asOne on both entries.
        if (!m_groups.empty()) {
            const size_t prev = m_groups.back().back();
            const bool asked = m_entries[i].asOne && m_entries[prev].asOne;
            std::string why;
            if (ContinuesRecording(infos[prev], infos[i], asked, &why)) {
                m_groups.back().push_back(i);
                // Only an asked pair can get here with a start more than 1.5 s before the previous
                // end, since the unasked test requires the gap to be within that tolerance.
                if (infos[i].start < infos[prev].end - kSeamTolerance) m_restarts.back() = true;
                continue;
            }
            if (!why.empty() && m_notify)
                m_notify("Joined as an item of its own: " + itemName(i) +
                         " does not continue the recording of " + itemName(prev) + " (" + why + ").");
        }
        m_groups.push_back({i});
        m_restarts.push_back(false);
    }
    // A group of three, for example, logs "Read as one: b, c continue the recording of a."
    for (const auto& group : m_groups) {
        if (group.size() < 2 || !m_notify) continue;
        std::string names;
        for (size_t k = 1; k < group.size(); ++k)
            names += (k > 1 ? ", " : "") + itemName(group[k]);
        m_notify("Read as one: " + names + (group.size() > 2 ? " continue" : " continues") +
                 " the recording of " + itemName(group[0]) + ".");
    }
    return true;
}

// All parts of a group are opened through one demuxer, one after another. The range comes from the
// first entry. Seeking lands before the range start, and the trim filters then cut it exactly.
int JoinSource::openItem(size_t g) {
    auto item = std::make_unique<Item>();
    item->group = g;
    const std::vector<size_t>& group = m_groups[g];
    const JoinEntry& first = m_entries[group.front()];
    std::vector<std::string> paths;
    for (size_t i : group)
        paths.push_back(m_entries[i].path);
    Demuxer& in = item->in;
    int r = in.OpenParts(paths, m_abort);
    // A failure that carries no negative code still returns AVERROR_INVALIDDATA, so the caller
    // always sees a failure.
    auto failed = [&](const std::string& what, int code) {
        m_error = what + " " + first.path + "\n" +
                  (in.SourceError().empty() ? av::ErrorText(code) : in.SourceError());
        return code < 0 ? code : AVERROR_INVALIDDATA;
    };
    const std::string label = "Item " + std::to_string(group.front() + 1) + " of the join";
    if (r < 0) return failed(label + " cannot be opened:", r);
    item->mend = m_restarts[g];
    const SourceRange range(in.StartSeconds(), in.DurationSeconds(), first.startSeconds, first.lengthSeconds);
    if (range.Start() > in.StartSeconds()) in.SeekBefore(range.Start() - in.StartSeconds());

    for (int k = 0; k < 2; ++k) {
        // A kind is skipped when the output does not want it or the item lacks it.
        if (k == 0 ? !m_wantVideo : !m_wantAudio) continue;
        const int index = in.MainStream(k == 0 ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO);
        if (index < 0) continue;
        r = item->dec[k].Open(in, index, m_s.threadCount);
        if (r < 0) return failed(label + " cannot be decoded:", r);
        FilterChain chain;
        // The range filters come first, so trimming is done in the source's own time, before fps
        // and aresample restart from zero.
        chain.Add(range.Filters(k == 0));
        FilterGraph& graph = item->graph[k];
        graph = FilterGraph(m_s.threadCount);
        if (k == 0) {
            const AVCodecContext* dec = item->dec[0].Context();
            SourcePicture sp;
            sp.width = dec->width;
            sp.height = dec->height;
            sp.pixelFormat = dec->pix_fmt;
            sp.sampleAspect = av_guess_sample_aspect_ratio(in.Context(), in.Stream(index), nullptr);
            sp.displayMatrix = av::DisplayMatrix(in.Stream(index));
            if (sp.width <= 0 || sp.height <= 0 || sp.pixelFormat == AV_PIX_FMT_NONE)
                return failed(label + ": the picture size is not known:", AVERROR_INVALIDDATA);
            // Frames are resampled onto the output rate, counting from zero. The pts that emit
            // writes then replaces these times.
            chain.Add(FilterStep("fps").Arg("fps", av::RatioText(m_video.frameRate)).Arg("start_time", "0"));
            chain.Add(
                FitIntoArea(sp, m_video.width, m_video.height, m_video.sampleAspect, m_video.pixelFormat));
            graph.AddVideoInput("in", item->dec[0].VideoFormat());
        } else {
            // async 1 lets aresample stretch or fill the sound to follow its timestamps, starting
            // at zero.
            chain.Add(FilterStep("aresample")
                          .Arg("sample_rate", m_audio.sampleRate)
                          .Arg("async", 1)
                          .Arg("first_pts", 0));
            chain.Add(FilterStep("aformat")
                          .Arg("sample_fmts", av_get_sample_fmt_name(m_audio.sampleFormat))
                          .Arg("sample_rates", m_audio.sampleRate)
                          .Arg("channel_layouts", m_audio.layout.Describe()));
            graph.AddAudioInput("in", item->dec[1].AudioFormat());
            // The length the container states for the sound, when it states one of its own.
            const AVStream* st = in.Stream(index);
            // Only set for a single item without a range whose container took its duration from
            // the streams. Example: sound starting at the file start and lasting 10.0 s at 48000
            // Hz gives soundEnd 480000.
            if (!first.HasRange() && group.size() == 1 && st->duration > 0 &&
                in.Context()->duration_estimation_method == AVFMT_DURATION_FROM_STREAM) {
                const double start =
                    st->start_time != AV_NOPTS_VALUE ? av::Seconds(st->start_time, st->time_base) : in.StartSeconds();
                const double end = start - in.StartSeconds() + av::Seconds(st->duration, st->time_base);
                item->soundEnd = std::llround(end * m_audio.sampleRate);
            }
        }
        graph.AddOutput("out", k == 0);
        if (!graph.Build(FilterDescription(std::move(chain))))
            return failed(label + " cannot be brought to the joined format (" + graph.Error() + "):",
                          graph.ErrorCode());
        item->stream[k] = index;
        item->has[k] = true;
    }
    // For example, a sound-only item when the output takes only pictures.
    if (!item->has[0] && !item->has[1]) {
        m_error = label + " has nothing the joined output takes: " + first.path;
        return AVERROR_INVALIDDATA;
    }
    // An item without a picture shows black, not the picture of the item before it held.
    m_last.reset();
    m_item = std::move(item);
    return 0;
}

// Output time comes only from the counters: a picture advances m_out[0] by 1, sound advances
// m_out[1] by its sample count. A copy of each picture is kept in m_last so padding can repeat it.
void JoinSource::emit(int kind, av::FramePtr frame) {
    frame->pts = m_out[kind];
    if (kind == 0) {
        av::FrameDuration(frame.get()) = 1;
        m_out[0] += 1;
        m_last.reset(av_frame_clone(frame.get()));
    } else {
        m_out[1] += frame->nb_samples;
    }
    m_pending[kind].push_back(std::move(frame));
}

// Each new frame releases the one held before it, so the item's last frame stays back until
// finishItem decides whether it fits before the seam.
void JoinSource::take(int kind, av::FramePtr frame) {
    Item& it = *m_item;
    it.made[kind] += kind == 0 ? 1 : frame->nb_samples;
    if (it.held[kind]) emit(kind, std::move(it.held[kind]));
    it.held[kind] = std::move(frame);
}

// Makes one frame of black or one block of silence towards `upTo`; 1 when one was made.
int JoinSource::pad(int kind, int64_t upTo) {
    // A picture pad repeats m_last, or a black frame if there is none; openItem clears m_last, so
    // an item without a picture gets black. Sound comes in blocks of at most 1024 samples: 2500
    // owed gives 1024, 1024, then 452 over three calls.
    if (m_out[kind] >= upTo) return 0;
    if (kind == 0) {
        av::FramePtr f;
        if (m_last) {
            f.reset(av_frame_clone(m_last.get()));
        } else {
            if (!m_black) {
                m_black = av::MakeFrame();
                m_black->width = m_video.width;
                m_black->height = m_video.height;
                m_black->format = m_video.pixelFormat;
                m_black->sample_aspect_ratio = m_video.sampleAspect;
                if (av_frame_get_buffer(m_black.get(), 0) < 0) return AVERROR(ENOMEM);
                ptrdiff_t lines[4];
                for (int i = 0; i < 4; ++i)
                    lines[i] = m_black->linesize[i];
                // Black is filled for limited range.
                av_image_fill_black(m_black->data, lines, m_video.pixelFormat, AVCOL_RANGE_MPEG,
                                    m_video.width, m_video.height);
            }
            f.reset(av_frame_clone(m_black.get()));
        }
        if (!f) return AVERROR(ENOMEM);
        emit(0, std::move(f));
        return 1;
    }
    av::FramePtr f = av::MakeFrame();
    f->format = m_audio.sampleFormat;
    f->sample_rate = m_audio.sampleRate;
    av_channel_layout_copy(&f->ch_layout, &m_audio.layout.get());
    f->nb_samples = int(std::min<int64_t>(upTo - m_out[1], kSilenceBlock));
    if (av_frame_get_buffer(f.get(), 0) < 0) return AVERROR(ENOMEM);
    av_samples_set_silence(f->data, 0, f->nb_samples, m_audio.layout.Channels(), m_audio.sampleFormat);
    emit(1, std::move(f));
    return 1;
}

// The item's end: its length is the longer of its picture and its sound; the seams fall on the
// sums of the lengths, rounded once, and what is short of them is padded.
int JoinSource::finishItem() {
    Item& it = *m_item;
    // Zero only when there is no picture; has[0] is then false, so made[0] is never divided by it.
    const double rate = m_wantVideo ? av_q2d(m_video.frameRate) : 0;
    int64_t sound = it.made[1];
    // Example: soundEnd 480000 and 480960 samples decoded; 960 is within 0.1 s (4800), so the item
    // counts 480000.
    if (it.soundEnd > 0 && sound > it.soundEnd && sound - it.soundEnd <= kEndPadding * m_audio.sampleRate)
        sound = it.soundEnd;
    const double length =
        std::max(it.has[0] ? it.made[0] / rate : 0.0, it.has[1] ? double(sound) / m_audio.sampleRate : 0.0);
    // Checked after length is computed but before the timeline moves, so a failed item leaves
    // m_timeline alone.
    if (it.made[0] == 0 && it.made[1] == 0) {
        m_error = "Nothing could be read from item " + std::to_string(m_groups[it.group].front() + 1) +
                  " of the join: " + m_entries[m_groups[it.group].front()].path;
        return AVERROR_INVALIDDATA;
    }
    m_timeline += length;
    if (m_wantVideo) {
        // Rounded from the whole sum, not per item. At 25 fps, two items of 10.02 s give targets
        // 251 then 501, not 251 plus 251. A held frame past the target is dropped, and Read pads
        // any shortfall once m_item is gone.
        const int64_t target = std::llround(m_timeline * rate);
        if (it.held[0] && m_out[0] < target) emit(0, std::move(it.held[0]));
    }
    if (m_wantAudio) {
        const int64_t target = std::llround(m_timeline * m_audio.sampleRate);
        if (it.held[1] && m_out[1] < target) {
            // Cut on the sample where the item ends (a packed frame keeps its first samples).
            it.held[1]->nb_samples = int(std::min<int64_t>(it.held[1]->nb_samples, target - m_out[1]));
            emit(1, std::move(it.held[1]));
        }
    }
    // With no current item, Read pads both kinds up to m_timeline before opening the next group.
    m_item.reset();
    return 0;
}

// One call reads at most one packet, then pulls every frame the graphs can give. A return of 0
// means keep calling. The item ends through finishItem once input and both graphs have ended.
int JoinSource::step() {
    Item& it = *m_item;
    auto drain = [&](int k) -> int {
        while (it.dec[k].Receive(it.decoded.get()) == 0) {
            AVFrame* f = it.decoded.get();
            const AVRational tb = it.dec[k].Stream()->time_base;
            int64_t length = av::FrameDuration(f);
            if (k == 1 && f->sample_rate > 0)
                length = av_rescale_q(f->nb_samples, AVRational{1, f->sample_rate}, tb);
            it.inputEnd[k] = std::max(it.inputEnd[k] == AV_NOPTS_VALUE ? f->pts : it.inputEnd[k],
                                      f->pts + std::max<int64_t>(length, 0));
            const int e = it.graph[k].Push(0, f);
            av_frame_unref(f);
            // AVERROR_EOF from Push means the graph wants no more input, for example after a trim
            // end, and is not a failure.
            if (e < 0 && e != AVERROR_EOF) return e;
        }
        return 0;
    };
    const std::string label = "Item " + std::to_string(m_groups[it.group].front() + 1) + " of the join";
    if (!it.inputEnded) {
        AVPacket* pkt = it.packet.get();
        const int r = it.in.Read(pkt);
        if (r < 0) {
            if (m_abort && m_abort->load()) return AVERROR_EXIT;
            // ReadFailed separates a real read error from the end of the input.
            if (it.in.ReadFailed(r)) {
                m_error = label +
                          " could not be read to its end: " + m_entries[m_groups[it.group].front()].path +
                          "\n" + (it.in.SourceError().empty() ? av::ErrorText(r) : it.in.SourceError());
                return r;
            }
            it.inputEnded = true;
            // At the end, each decoder is flushed and drained. Its graph is closed at the last
            // frame's end, or given a null frame when no frame came at all.
            for (int k = 0; k < 2; ++k) {
                if (!it.has[k]) continue;
                it.dec[k].Send(nullptr);
                if (const int e = drain(k); e < 0) return e;
                if (it.inputEnd[k] != AV_NOPTS_VALUE)
                    it.graph[k].Close(0, it.inputEnd[k]);
                else
                    it.graph[k].Push(0, nullptr);
            }
        } else {
            // Packets are mended before they reach the decoders, so restarting part times do not
            // run backwards.
            if (it.mend) it.timeline.Mend(pkt);
            for (int k = 0; k < 2; ++k) {
                if (!it.has[k] || pkt->stream_index != it.stream[k]) continue;
                it.dec[k].Send(pkt);
                if (const int e = drain(k); e < 0) {
                    av_packet_unref(pkt);
                    m_error = label + " cannot be brought to the joined format.";
                    return e;
                }
            }
            av_packet_unref(pkt);
        }
    }
    bool allEnded = true;
    for (int k = 0; k < 2; ++k) {
        if (!it.has[k] || it.graphEnded[k]) continue;
        for (;;) {
            av::FramePtr f = av::MakeFrame();
            const int r = it.graph[k].Pull(0, f.get());
            if (r == AVERROR_EOF) {
                it.graphEnded[k] = true;
                break;
            }
            // EAGAIN means the graph needs more input; the next step supplies it.
            if (r == AVERROR(EAGAIN)) break;
            if (r < 0) {
                m_error = label + " cannot be brought to the joined format.";
                return r;
            }
            take(k, std::move(f));
        }
        if (!it.graphEnded[k]) allEnded = false;
    }
    if (it.inputEnded && allEnded) return finishItem();
    return 0;
}

// Priority on each pass: queued frames, then abort, then padding, then reading. Each padding pass
// makes one frame and loops, so it is given out before more is made. An error is kept in m_failed
// and returned on every later call.
int JoinSource::Read(AVFrame* frame, bool* video) {
    if (m_failed) return m_failed;
    const double rate = m_wantVideo ? av_q2d(m_video.frameRate) : 0;
    for (;;) {
        const bool v = !m_pending[0].empty(), a = !m_pending[1].empty();
        if (v || a) {
            // The earlier of the two kinds.
            int kind = v ? 0 : 1;
            // The picture wins a tie, since only strictly earlier sound goes first.
            if (v && a &&
                double(m_pending[1].front()->pts) / m_audio.sampleRate <
                    double(m_pending[0].front()->pts) / rate)
                kind = 1;
            av_frame_move_ref(frame, m_pending[kind].front().get());
            m_pending[kind].pop_front();
            *video = kind == 0;
            return 0;
        }
        if (m_abort && m_abort->load()) return m_failed = AVERROR_EXIT;
        // What falls short of the items read so far: the kind an item lacks, as the other goes
        // on; the shorter of an item's two, once it has ended.
        int64_t padTo[2] = {0, 0};
        if (m_item) {
            const Item& it = *m_item;
            // While an item lacks a kind, that kind follows the other. A sound-only item with
            // 96000 samples out at 48000 Hz and 25 fps owes pictures up to 50.
            if (m_wantVideo && !it.has[0])
                padTo[0] = std::llround(double(m_out[1]) / m_audio.sampleRate * rate);
            if (m_wantAudio && !it.has[1] && rate > 0)
                padTo[1] = std::llround(double(m_out[0]) / rate * m_audio.sampleRate);
        } else {
            if (m_wantVideo) padTo[0] = std::llround(m_timeline * rate);
            if (m_wantAudio) padTo[1] = std::llround(m_timeline * m_audio.sampleRate);
        }
        int made = 0;
        // At most one pad per pass, picture first.
        for (int k = 0; k < 2 && !made; ++k) {
            if (k == 0 ? !m_wantVideo : !m_wantAudio) continue;
            made = pad(k, padTo[k]);
            if (made < 0) return m_failed = made;
        }
        if (made) continue;
        int r = 0;
        if (m_item) {
            r = step();
        } else if (m_next < m_groups.size()) {
            r = openItem(m_next++);
        } else {
            return AVERROR_EOF;
        }
        if (r < 0) {
            if (m_abort && m_abort->load()) r = AVERROR_EXIT;
            m_item.reset();
            return m_failed = r;
        }
    }
}

// Only a return to the start is supported. The groups, formats and cached black frame are kept,
// and reading begins again from the first group.
int JoinSource::SeekTo(double seconds) {
    if (seconds > 0) return AVERROR(ENOSYS);
    m_item.reset();
    m_next = 0;
    m_timeline = 0;
    m_out[0] = m_out[1] = 0;
    m_last.reset();
    m_pending[0].clear();
    m_pending[1].clear();
    m_failed = 0;
    m_error.clear();
    return 0;
}

} // namespace rb::media
