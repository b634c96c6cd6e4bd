#include "Transcoder.h"

#include "ConvertErrors.h"
#include "ConvertMessages.h"
#include "EncoderChoice.h"
#include "EncoderRules.h"
#include "JoinedTimeline.h"
#include "OutputFile.h"
#include "PictureLayout.h"
#include "ProgramStreamRepair.h"
#include "ProgressPercent.h"
#include "SizeBudget.h"
#include "VideoRate.h"
#include "media/av/ChannelLayout.h"
#include "media/av/Timestamps.h"
#include "media/pipeline/Decoder.h"
#include "media/pipeline/Demuxer.h"
#include "media/pipeline/Encoder.h"
#include "media/pipeline/FilterGraph.h"
#include "media/pipeline/Muxer.h"
#include "media/pipeline/StageQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace rb::media {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kNoEnd = std::numeric_limits<double>::infinity();

// Containers state durations a little past the last packet's end; a second more is a cut.
constexpr double kEarlyEndTolerance = 1.0;

// What libavcodec assumes for a picture encoder given no bitrate (its "b" option).
constexpr int64_t kEncoderDefaultBitrate = 200000;

AVSampleFormat packedFormat(SampleFormat f) {
    switch (f) {
    case SampleFormat::U8:
        return AV_SAMPLE_FMT_U8;
    case SampleFormat::S16:
        return AV_SAMPLE_FMT_S16;
    case SampleFormat::S32:
        return AV_SAMPLE_FMT_S32;
    case SampleFormat::Float:
        return AV_SAMPLE_FMT_FLT;
    case SampleFormat::Double:
        return AV_SAMPLE_FMT_DBL;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

// The value of one encoder option in "key=value:key=value", "" when not given.
std::string optionValue(const std::string& options, const char* key) {
    AVDictionary* d = nullptr;
    av_dict_parse_string(&d, options.c_str(), "=", ":", 0);
    const AVDictionaryEntry* e = av_dict_get(d, key, nullptr, 0);
    std::string value = e ? e->value : "";
    av_dict_free(&d);
    return value;
}

// How many packets and frames may wait between two stages that run side by side: enough
// to smooth out a picture that takes longer than the others, few enough that decoded
// pictures do not pile up in memory.
constexpr size_t kPacketsWaiting = 8;
constexpr size_t kFramesWaiting = 4;

// One stream of the source and what becomes of it: copied as it is, or decoded, filtered
// and encoded.
struct Stream {
    bool video = false;
    bool copy = false;
    AVStream* ist = nullptr;
    AVStream* ost = nullptr;
    const AVCodec* encoder = nullptr;
    std::string label; // the codec's name as the user picked it, for messages
    Decoder dec;
    FilterGraph graph;
    Encoder enc;
    av::BsfPtr bsf;       // copied H.264 from MP4-like sources into containers that want start codes
    std::atomic<bool> ended = false; // past the end of the range: nothing more goes in
    bool started = false;            // a copied stream has reached its first usable packet
    // Made here, not read: the silence or black picture of a bridge whose source lacks it.
    bool blank = false;
    int64_t packetsCopied = 0;
    int64_t framesEncoded = 0;
    // Each stage's own frames and packets, so that stages on different threads share none.
    av::FramePtr decoded, filtered;
    av::PacketPtr encoded;
    AVRational encTb{0, 1}, outTb{0, 1};
    int outIndex = 0;
    // Between the stages, when they run side by side.
    StageQueue<av::PacketPtr> toDecoder{kPacketsWaiting};
    StageQueue<av::FramePtr> toFilters{kFramesWaiting};
    StageQueue<av::FramePtr> toEncoder{kFramesWaiting};

    const char* kind() const { return video ? "video" : "audio"; }
};

// How many samples a frame of the encoder holds with these settings; 0 for any number (PCM).
int64_t audioFrameSize(const AVCodec* enc, int rate, const av::ChannelLayout& layout, AVSampleFormat fmt) {
    AVCodecContext* c = avcodec_alloc_context3(enc);
    if (!c) return 0;
    c->sample_rate = rate;
    c->time_base = {1, rate};
    c->sample_fmt = fmt;
    av_channel_layout_copy(&c->ch_layout, &layout.get());
    const int64_t size = avcodec_open2(c, enc, nullptr) >= 0 ? c->frame_size : 0;
    avcodec_free_context(&c);
    return size;
}

class Transcoder {
public:
    Transcoder(const ConvertSettings& s, const ConvertEvents& e, const std::atomic<bool>& abort)
        : m_s(s), m_events(e), m_abort(abort), m_started(Clock::now()) {}

    bool Run() {
        m_eventThread = std::this_thread::get_id();
        if (!checkSettings() || !openSource() || !planStreams() || !openOutput()) return false;
        // A bridge that makes a missing stream itself feeds it beside the source's on one thread.
        if (m_s.overlapStages && !m_hasBlank) {
            if (!runSideBySide()) return false;
        } else {
            if (!pump()) return false;
            if (!m_limitReached && !drain()) return false;
        }
        if (!checkDecoded() || !finish()) return false;
        reportEarlyEnd();
        report(true);
        if (m_s.bridge && m_events.bridgeLength) m_events.bridgeLength(m_bridgeLength);
        return true;
    }

private:
    // ---- Reporting ----
    bool aborted() const { return m_abort.load(std::memory_order_relaxed); }

    // The first failure is reported; the stages running beside it stop. One found on a stage's
    // own thread waits until the stages are over, so that every event comes from the thread
    // that started the conversion.
    bool fail(int code, const std::string& text) {
        if (!m_failed.exchange(true) && !aborted() && m_events.error) {
            if (std::this_thread::get_id() == m_eventThread) {
                m_events.error(code, text);
            } else {
                std::lock_guard lock(m_pendingMutex);
                m_pendingError = {code, text};
            }
        }
        haltStages();
        return false;
    }

    void warn(std::string& note) {
        if (note.empty()) return;
        if (m_warned.insert(note).second && m_events.error) m_events.error(kAdjusted, note);
        note.clear();
    }

    void report(bool final) {
        if (!m_events.progress) return;
        const auto now = Clock::now();
        if (!final && now - m_lastProgress < std::chrono::milliseconds(250)) return;
        m_lastProgress = now;
        const double wall = std::chrono::duration<double>(now - m_started).count();
        const double fps = wall > 0 ? m_videoFrames / wall : 0;
        m_events.progress(ProgressPercent(m_outSeconds, m_rangeSeconds, final, m_limitReached),
                          int(std::lround(m_outSeconds)), std::round(fps * 10) / 10);
    }

    std::string formatName() const { return FormatName(m_s.container); }
    const std::string& muxer() const { return m_s.container.muxer; }

    std::string sourceLine() const { return "Source: " + m_s.sourceFile; }
    // The system's reason goes on the first line, which the run's log and error box show.
    std::string destinationError(const char* what, int err) const {
        return Lines({std::string(what) + ": " + av::ErrorText(err) + ".", destinationLine()});
    }
    std::string destinationLine() const { return "Destination: " + m_s.destinationFile; }

    // ---- Stages ----
    bool checkSettings() {
        if (!m_s.invalidReason.empty()) return fail(kBadSettings, m_s.invalidReason);
        if (muxer().empty()) return fail(kBadSettings, "The destination format is not known.");
        m_oformat = av_guess_format(muxer().c_str(), nullptr, nullptr);
        if (!m_oformat)
            return fail(kCodecUnavailable,
                        Lines({"This build cannot write the format.", FormatLine(m_s.container)}));
        if (m_s.destinationFile.empty()) return fail(kDestinationFailed, "No destination file is set.");
        if (!(m_s.startSeconds >= 0) || !(m_s.lengthSeconds >= 0) || m_s.sizeLimitBytes < 0)
            return fail(kBadSettings, "The range to convert is not valid.");
        return true;
    }

    bool openSource() {
        if (m_s.sourceFile.empty()) return fail(kSourceUnreadable, "No source file is set.");
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::file_status status = fs::status(m_s.sourceFile, ec);
        if (ec || !fs::exists(status) || fs::is_directory(status))
            return fail(kSourceUnreadable, Lines({"Cannot open the source file.", sourceLine(),
                                                  ec ? ec.message() : std::string("No such file")}));
        // A pipe or a device has no size; an ordinary empty file has nothing to convert.
        if (fs::is_regular_file(status) && fs::file_size(m_s.sourceFile, ec) == 0 && !ec)
            return fail(kSourceUnreadable, Lines({"The source file is empty.", sourceLine()}));
        // An effects script's working files (a reversed clip) go beside the output's.
        const fs::path folder = fs::path(m_s.destinationFile).parent_path();
        m_in.SetScratchFolder(folder.empty() ? "." : folder.string());
        const int err = m_in.Open(m_s.sourceFile, &m_abort);
        if (err < 0) {
            if (aborted()) return false;
            return fail(kSourceUnreadable,
                        Lines({"Cannot open the source file.", sourceLine(), av::ErrorText(err)}));
        }
        const double duration = m_in.DurationSeconds();
        if (duration > 0 && m_s.startSeconds >= duration)
            return fail(kBadSettings, Lines({"The range starts past the end of the source.", sourceLine()}));
        m_t0 = m_in.StartSeconds() + m_s.startSeconds;
        m_t1 = m_s.lengthSeconds > 0 ? m_t0 + m_s.lengthSeconds : kNoEnd;
        const double rest = duration > 0 ? duration - m_s.startSeconds : 0;
        m_rangeSeconds =
            m_s.lengthSeconds > 0 ? (rest > 0 ? std::min(m_s.lengthSeconds, rest) : m_s.lengthSeconds) : rest;
        alignBridge(0, 0);
        return true;
    }

    // A bridge's length: whole frames of its picture and, once the sound's encoder is known,
    // whole frames of its sound too, so that the next bridge's first frames follow this one's
    // last exactly, with neither a gap nor an overlap (25 fps and MP2 at 48 kHz meet every
    // 0.12 s).
    void alignBridge(int64_t audioFrameSize, int64_t sampleRate) {
        if (!m_s.bridge || m_rangeSeconds <= 0) return;
        const Ratio r = m_s.video.frameRate.IsSet() ? m_s.video.frameRate : Ratio{25, 1};
        int64_t num = r.den, den = r.num; // a frame's length, num/den seconds
        if (audioFrameSize > 0 && sampleRate > 0) {
            const int64_t g1 = std::gcd(num, den), g2 = std::gcd(audioFrameSize, sampleRate);
            const int64_t a = num / g1, b = den / g1, c = audioFrameSize / g2, d = sampleRate / g2;
            num = std::lcm(a, c);
            den = std::gcd(b, d);
        }
        const double step = double(num) / den;
        m_bridgeLength = std::max<int64_t>(1, std::llround(m_rangeSeconds / step)) * step;
    }

    // A bridge's picture or sound held or padded to the bridge's length, and cut there.
    std::vector<FilterStep> bridgeFilters(bool video) const {
        std::vector<FilterStep> steps;
        if (!m_s.bridge || m_bridgeLength <= 0) return steps;
        const std::string len = av::SecondsText(m_bridgeLength);
        if (video) {
            steps.push_back(FilterStep("tpad").Arg("stop_mode", "clone").Arg("stop_duration", len));
            steps.push_back(FilterStep("trim").Arg("end", len));
        } else {
            const std::string samples = std::to_string(std::llround(m_bridgeLength * m_bridgeRate));
            steps.push_back(FilterStep("apad").Arg("whole_len", samples));
            steps.push_back(FilterStep("atrim").Arg("end_sample", samples));
        }
        return steps;
    }

    // What becomes of the source's stream `index` (-1 when it has none of the kind).
    bool planStream(int index, bool video) {
        if (index < 0) return true;
        AVStream* ist = m_in.Stream(index);
        EncoderChoice choice = video ? ChooseVideoEncoder(m_s.video, m_s.container, m_oformat, ist)
                                     : ChooseAudioEncoder(m_s.audio, m_s.container, m_oformat, ist);
        for (std::string& note : choice.notes)
            warn(note);
        if (choice.errorCode) return fail(choice.errorCode, choice.error);
        if (!choice.keep) return true;
        auto st = std::make_unique<Stream>();
        st->video = video;
        st->ist = ist;
        st->copy = choice.copy;
        st->encoder = choice.encoder;
        st->label = choice.label;
        m_streams.push_back(std::move(st));
        return true;
    }

    // A stream of black pictures or silence for a bridge, encoded as the bridge's own would be.
    bool planBlank(bool video) {
        EncoderChoice choice = video ? ChooseVideoEncoder(m_s.video, m_s.container, m_oformat, nullptr)
                                     : ChooseAudioEncoder(m_s.audio, m_s.container, m_oformat, nullptr);
        for (std::string& note : choice.notes)
            warn(note);
        if (choice.errorCode) return fail(choice.errorCode, choice.error);
        if (!choice.keep) return true;
        auto st = std::make_unique<Stream>();
        st->video = video;
        st->blank = true;
        m_hasBlank = true;
        st->encoder = choice.encoder;
        st->label = choice.label;
        m_streams.push_back(std::move(st));
        return true;
    }

    bool planStreams() {
        const int v = m_in.MainStream(AVMEDIA_TYPE_VIDEO);
        const int a = m_in.MainStream(AVMEDIA_TYPE_AUDIO);
        if (!planStream(v, true) || !planStream(a, false)) return false;
        if (v < 0 && a < 0)
            return fail(
                kSourceUnreadable,
                Lines({"The source has no video or audio stream that can be decoded.", sourceLine()}));
        if (m_streams.empty()) {
            std::string why = "The source has no stream that the chosen settings keep.";
            if (m_s.container.audioOnly && a < 0)
                why = std::string("The source has no sound for the ") + formatName() + " format.";
            return fail(kNothingToConvert, Lines({why, sourceLine()}));
        }
        for (auto& st : m_streams) {
            m_byInput[st->ist->index] = st.get();
            if (st->copy) continue;
            const int r = st->dec.Open(m_in, st->ist->index, m_s.threadCount);
            if (r < 0)
                return fail(kDecodeFailed, Lines({std::string("The ") + st->kind() +
                                                      " stream of the source cannot be decoded.",
                                                  sourceLine(), av::ErrorText(r)}));
            const AVCodecContext* dec = st->dec.Context();
            if (st->video && (dec->width <= 0 || dec->height <= 0 || dec->pix_fmt == AV_PIX_FMT_NONE))
                return fail(kDecodeFailed,
                            Lines({"The picture size of the source is not known.", sourceLine()}));
            if (!st->video && (dec->sample_rate <= 0 || dec->ch_layout.nb_channels <= 0 ||
                               dec->sample_fmt == AV_SAMPLE_FMT_NONE))
                return fail(kDecodeFailed,
                            Lines({"The sound format of the source is not known.", sourceLine()}));
        }
        // Every bridge of a join holds a picture and sound, so that the joined file keeps one
        // stream layout and its picture and sound stay in step past a source without one.
        if (m_s.bridge && ((v < 0 && !planBlank(true)) || (a < 0 && !planBlank(false)))) return false;
        if (m_s.keyFrameCuts) alignCutsToKeyFrames();
        if (m_t0 > m_in.StartSeconds()) m_in.SeekBefore(m_t0 - m_in.StartSeconds()); // else from the start
        return true;
    }

    // The time of the key frame at or before `t` (seconds of the file) in a copied picture,
    // from the file's index; `t` itself when the file has no index to tell.
    double keyFrameAtOrBefore(const AVStream* st, double t) const {
        const int64_t ts = av::Timestamp(t, st->time_base);
        const int i = av_index_search_timestamp(const_cast<AVStream*>(st), ts, AVSEEK_FLAG_BACKWARD);
        const AVIndexEntry* e = i >= 0 ? avformat_index_get_entry(const_cast<AVStream*>(st), i) : nullptr;
        return e && (e->flags & AVINDEX_KEYFRAME) ? av::Seconds(e->timestamp, st->time_base) : t;
    }

    // A copied picture can only begin at a key frame: the range moves to the key frames at or
    // before its start and its end, so that ranges cut at the same seconds join up without a
    // gap or a frame twice. The sound follows the same times.
    void alignCutsToKeyFrames() {
        for (const auto& st : m_streams) {
            if (!st->video || !st->copy) continue;
            if (m_t0 > m_in.StartSeconds())
                m_t0 = std::max(m_in.StartSeconds(), keyFrameAtOrBefore(st->ist, m_t0));
            if (m_t1 != kNoEnd) m_t1 = std::max(m_t0, keyFrameAtOrBefore(st->ist, m_t1));
            const double duration = m_in.DurationSeconds();
            const double end = m_t1 != kNoEnd ? m_t1 : (duration > 0 ? m_in.StartSeconds() + duration : m_t0);
            m_rangeSeconds = std::max(0.0, end - m_t0);
            m_keyCuts = true;
        }
    }

    bool buildGraph(Stream& st, FilterChain chain) {
        st.graph = FilterGraph(m_s.threadCount);
        if (st.blank)
            chain.inputs.clear(); // the chain's first filter makes the frames
        else if (st.video)
            st.graph.AddVideoInput("in", st.dec.VideoFormat());
        else
            st.graph.AddAudioInput("in", st.dec.AudioFormat());
        st.graph.AddOutput("out", st.video);
        const FilterDescription description(std::move(chain));
        if (!st.graph.Build(description))
            return fail(kEncodeFailed, Lines({std::string("The ") + st.kind() + " filters cannot be set up.",
                                              "Filters: " + description.Text(), st.graph.Error()}));
        return true;
    }

    // The range: frames before its start and after its end are dropped, and time starts at 0.
    std::vector<FilterStep> rangeFilters(bool video) const {
        std::vector<FilterStep> steps;
        if (m_s.startSeconds > 0 || m_t1 != kNoEnd) {
            FilterStep trim(video ? "trim" : "atrim");
            trim.Arg("start", av::SecondsText(m_t0));
            if (m_t1 != kNoEnd) trim.Arg("end", av::SecondsText(m_t1));
            steps.push_back(std::move(trim));
        }
        steps.push_back(
            FilterStep(video ? "setpts" : "asetpts").Arg("expr", "PTS-" + av::SecondsText(m_t0) + "/TB"));
        return steps;
    }

    int64_t sourceVideoBitrate(const Stream& st) const {
        const AVFormatContext* ic = m_in.Context();
        int64_t bits = st.ist->codecpar->bit_rate;
        if (bits <= 0 && ic->bit_rate > 0) {
            bits = ic->bit_rate;
            for (unsigned i = 0; i < ic->nb_streams; ++i)
                if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                    bits -= ic->streams[i]->codecpar->bit_rate;
        }
        return std::max<int64_t>(bits, 0);
    }

    // The sound's bits per second once encoded, for the size budget.
    int64_t plannedAudioBitrate() const {
        for (const auto& st : m_streams) {
            if (st->video) continue;
            if (const AVCodecContext* c = st->enc.Context()) return c->bit_rate > 0 ? c->bit_rate : 0;
            if (st->copy) {
                const AVCodecParameters* p = st->ist->codecpar;
                if (p->bit_rate > 0) return p->bit_rate;
                const int bps = av_get_bits_per_sample(p->codec_id);
                return int64_t(bps) * p->sample_rate * p->ch_layout.nb_channels;
            }
        }
        return 0;
    }

    double audioPacketsPerSecond() const {
        for (const auto& st : m_streams)
            if (const AVCodecContext* c = st->enc.Context(); !st->video && c)
                return c->frame_size > 0 ? double(c->sample_rate) / c->frame_size : 50.0;
        return 0;
    }

    // The picture's bits per second that fit the whole range beside the sound, 0 without a limit.
    int64_t sizeBudget(double fps) const {
        if (m_s.sizeLimitBytes <= 0 || m_rangeSeconds <= 0) return 0;
        const int64_t budget =
            SizeBudget::VideoBitrateFor(m_s.sizeLimitBytes, OverheadFor(muxer()), m_rangeSeconds,
                                        plannedAudioBitrate(), fps + audioPacketsPerSecond());
        return std::max<int64_t>(budget, 16000); // below that the limit itself cuts the file
    }

    bool setUpVideo(Stream& st) {
        const VideoSettings& v = m_s.video;
        const AVCodecContext* dec = st.dec.Context();
        const AVCodec* enc = st.encoder;
        // The picture as players show it: the container's pixel shape wins over the stream's.
        SourcePicture source;
        if (st.blank) {
            // Black of the bridge's size and rate; CIF where the settings keep the source's size.
            source.width = v.width > 0 && v.height > 0 ? v.width : 352;
            source.height = v.width > 0 && v.height > 0 ? v.height : 288;
            source.pixelFormat = AV_PIX_FMT_YUV420P;
            source.frameRate =
                v.frameRate.IsSet() ? AVRational{v.frameRate.num, v.frameRate.den} : AVRational{25, 1};
        } else {
            source.width = dec->width;
            source.height = dec->height;
            source.pixelFormat = dec->pix_fmt;
            source.sampleAspect = av_guess_sample_aspect_ratio(m_in.Context(), st.ist, nullptr);
            source.frameRate = av_guess_frame_rate(m_in.Context(), st.ist, nullptr);
            if (!av::Valid(source.frameRate) || av_q2d(source.frameRate) > 240) source.frameRate = {25, 1};
            source.displayMatrix = av::DisplayMatrix(st.ist);
        }
        std::vector<std::string> notes;
        PictureLayout layout = LayOutPicture(v, enc, source, &notes);
        for (std::string& note : notes)
            warn(note);
        const AVRational rate = layout.frameRate;

        FilterChain chain;
        if (st.blank) {
            chain.Add(FilterStep("color")
                          .Arg("color", "black")
                          .Arg("size", std::to_string(source.width) + "x" + std::to_string(source.height))
                          .Arg("rate", av::RatioText(rate)));
        } else {
            chain.Add(rangeFilters(true));
            FilterStep fps("fps");
            fps.Arg("fps", av::RatioText(rate));
            // A bridge's picture starts at 0 even where the source's first frame comes later.
            if (m_s.bridge) fps.Arg("start_time", "0");
            chain.Add(std::move(fps));
        }
        chain.Add(std::move(layout.steps));
        chain.Add(bridgeFilters(true));
        if (!buildGraph(st, std::move(chain))) return false;

        VideoEncoding e;
        e.codec = enc;
        e.width = st.graph.OutputWidth(0);
        e.height = st.graph.OutputHeight(0);
        e.pixelFormat = static_cast<AVPixelFormat>(st.graph.OutputFormat(0));
        e.sampleAspect = st.graph.OutputSampleAspect(0);
        e.frameRate = st.graph.OutputFrameRate(0);
        if (e.frameRate.num <= 0) e.frameRate = rate;
        e.threads = m_s.threadCount;
        if (v.fourcc.size() == 4) {
            const char* t = v.fourcc.c_str();
            const unsigned tag = MKTAG(t[0], t[1], t[2], t[3]);
            if (m_oformat->codec_tag && av_codec_get_id(m_oformat->codec_tag, tag) == enc->id)
                e.codecTag = tag;
        }
        ChooseVideoRate(v, v.sourceBitrate && !st.blank ? sourceVideoBitrate(st) : 0,
                        sizeBudget(av_q2d(e.frameRate)), &e);
        e.options = v.options;
        if (std::string(enc->name) == "mpeg4") {
            // The stream says which Simple Profile level it keeps to; left alone the encoder
            // declares level 1, which is for 176x144 at 64 kbit/s.
            const std::string bf = optionValue(v.options, "bf");
            if (bf.empty() || std::atoi(bf.c_str()) == 0)
                e.level = av::Mpeg4SimpleLevel(
                    e.width, e.height, e.frameRate,
                    std::max(e.bitrate > 0 ? e.bitrate : kEncoderDefaultBitrate, e.maxRate), e.bufferSize);
        }
        const int r = st.enc.Open(e, m_mux.WantsGlobalHeader());
        if (r < 0)
            return fail(kEncodeFailed,
                        Lines({"The video encoder \"" + st.label + "\" cannot start with these settings.",
                               std::string("Encoder: ") + enc->name, av::ErrorText(r)}));
        return true;
    }

    bool setUpAudio(Stream& st) {
        const AudioSettings& a = m_s.audio;
        const AVCodecContext* dec = st.dec.Context();
        const AVCodec* enc = st.encoder;
        std::string note;
        // Silence is made as 48 kHz stereo where the settings keep the source's.
        const av::ChannelLayout source =
            st.blank ? av::ChannelLayout::Default(2) : av::ChannelLayout::Named(dec->ch_layout);

        int rate = a.sampleRate > 0 ? a.sampleRate : (st.blank ? 48000 : dec->sample_rate);
        rate = av::AdaptSampleRate(enc, m_oformat, rate, &note);
        warn(note);

        const av::ChannelLayout wanted = a.channels > 0 ? av::ChannelLayout::Default(a.channels) : source;
        av::ChannelLayout layout;
        av::AdaptChannels(enc, m_oformat, wanted.get(), layout.ptr(), &note);
        warn(note);
        const AVSampleFormat fmt = av::ChooseSampleFormat(enc, st.blank ? AV_SAMPLE_FMT_S16 : dec->sample_fmt,
                                                          packedFormat(a.sampleFormat));
        if (m_s.bridge) {
            m_bridgeRate = rate;
            alignBridge(audioFrameSize(enc, rate, layout, fmt), rate);
        }

        FilterChain chain;
        if (st.blank) {
            chain.Add(
                FilterStep("anullsrc").Arg("sample_rate", rate).Arg("channel_layout", layout.Describe()));
        } else {
            chain.Add(rangeFilters(false));
            FilterStep resample("aresample");
            resample.Arg("sample_rate", rate);
            // A bridge's sound starts at 0 and runs without gaps (sound that begins before the
            // picture is cut, sound that begins after it waits in silence), so that it meets the
            // bridges on either side exactly.
            if (m_s.bridge) resample.Arg("async", 1).Arg("first_pts", 0);
            chain.Add(std::move(resample));
        }
        chain.Add(FilterStep("aformat")
                      .Arg("sample_fmts", av_get_sample_fmt_name(fmt))
                      .Arg("sample_rates", rate)
                      .Arg("channel_layouts", layout.Describe()));
        chain.Add(bridgeFilters(false));
        if (!buildGraph(st, std::move(chain))) return false;

        const int64_t wantedBitrate =
            av::IsPcm(enc->id)
                ? 0
                : (a.bitrate > 0 ? a.bitrate : av::DefaultAudioBitrate(enc, layout.Channels()));
        AudioEncoding e;
        e.codec = enc;
        e.sampleRate = st.graph.OutputSampleRate(0);
        e.layout = st.graph.OutputLayout(0);
        e.sampleFormat = static_cast<AVSampleFormat>(st.graph.OutputFormat(0));
        e.threads = m_s.threadCount;
        int r = 0;
        for (int64_t bitrate : av::AudioBitratesToTry(wantedBitrate)) {
            e.bitrate = bitrate;
            r = st.enc.Open(e, m_mux.WantsGlobalHeader());
            if (r >= 0) {
                if (bitrate != wantedBitrate) {
                    note = "The audio bitrate " + std::to_string(wantedBitrate / 1000) +
                           " kbps is changed to " +
                           (bitrate ? std::to_string(bitrate / 1000) + " kbps"
                                    : std::string("the encoder's own choice")) +
                           ", which the " + enc->name + " encoder can take.";
                    warn(note);
                }
                break;
            }
            if (r == AVERROR(ENOMEM) || aborted()) break;
        }
        if (r < 0)
            return fail(kEncodeFailed,
                        Lines({"The audio encoder \"" + st.label + "\" cannot start with these settings.",
                               std::string("Encoder: ") + enc->name, av::ErrorText(r)}));
        st.graph.SetOutputFrameSize(0, st.enc.FrameSize());
        return true;
    }

    // H.264 and H.265 read from MP4, MOV or Matroska carry length-prefixed units; AVI, MPEG
    // and ASF players expect start codes.
    int setUpCopy(Stream& st) {
        const AVCodecParameters* p = st.ist->codecpar;
        const bool lengthPrefixed = p->extradata_size > 0 && p->extradata[0] == 1;
        if (!lengthPrefixed || (muxer() != "avi" && muxer() != "mpeg" && muxer() != "asf")) return 0;
        const char* name = p->codec_id == AV_CODEC_ID_H264   ? "h264_mp4toannexb"
                           : p->codec_id == AV_CODEC_ID_HEVC ? "hevc_mp4toannexb"
                                                             : nullptr;
        const AVBitStreamFilter* filter = name ? av_bsf_get_by_name(name) : nullptr;
        if (!filter) return 0;
        AVBSFContext* bsf = nullptr;
        int r = av_bsf_alloc(filter, &bsf);
        if (r < 0) return r;
        st.bsf.reset(bsf);
        r = avcodec_parameters_copy(bsf->par_in, p);
        bsf->time_base_in = st.ist->time_base;
        return r < 0 ? r : av_bsf_init(bsf);
    }

    bool openOutput() {
        m_out = std::make_unique<OutputFile>(m_s.destinationFile, m_s.replaceExisting);
        // The file is created first: a folder that cannot be written fails before any heavy work.
        int r = m_mux.Open(m_oformat, m_out->TempPath(), &m_abort);
        // A bridge's timestamps go on from where the bridge before it ended. Every bridge,
        // the first too, begins a second into the timeline: the MPEG muxer shifts a file whose
        // first timestamps fall within its preload, and it must treat all bridges alike.
        if (r >= 0 && m_s.bridge && m_mux.Context())
            m_mux.Context()->output_ts_offset = std::llround((1.0 + m_s.timelineStart) * AV_TIME_BASE);
        if (r < 0) {
            if (aborted()) return false;
            if (!m_mux.Context())
                return fail(kEncodeFailed, Lines({"The output cannot be set up.", av::ErrorText(r)}));
            return fail(kDestinationFailed, destinationError("Cannot create the output file", r));
        }
        // Sound first, so that its bitrate is known when the size limit sets the picture's.
        std::stable_sort(m_streams.begin(), m_streams.end(),
                         [](const auto& a, const auto& b) { return !a->video && b->video; });
        for (auto& st : m_streams) {
            if (!st->copy && !(st->video ? setUpVideo(*st) : setUpAudio(*st))) return false;
            if (aborted()) return false;
        }
        // The picture stream comes first in the file, as players expect.
        std::stable_sort(m_streams.begin(), m_streams.end(),
                         [](const auto& a, const auto& b) { return a->video && !b->video; });
        for (auto& st : m_streams) {
            if (st->copy) {
                r = setUpCopy(*st);
                if (r >= 0)
                    st->ost = m_mux.AddCopy(st->ist, st->bsf ? st->bsf->par_out : st->ist->codecpar, &r);
            } else {
                st->ost = m_mux.AddStream(st->enc, &r);
            }
            if (r == AVERROR(ENOMEM)) return fail(kEncodeFailed, "Out of memory.");
            if (r < 0 || !st->ost)
                return fail(kEncodeFailed, Lines({"The output stream cannot be set up.", av::ErrorText(r)}));
        }
        m_mux.SetTag("title", m_s.tags.title);
        m_mux.SetTag(av::AuthorKey(muxer()), m_s.tags.author);
        m_mux.SetTag("comment", m_s.tags.comment);
        if (muxer() == "ogg") m_mux.CopyTagsToStreams(); // Ogg keeps its comments in each stream's header
        r = m_mux.WriteHeader();
        if (r < 0) {
            if (aborted()) return false;
            if (const int e = m_mux.FileError())
                return fail(kDestinationFailed, destinationError("Writing the output file failed", e));
            return fail(kEncodeFailed,
                        Lines({"The " + formatName() + " file cannot be started with these settings.",
                               av::ErrorText(r)}));
        }
        if (m_s.sizeLimitBytes > 0) {
            m_budget = SizeBudget(m_s.sizeLimitBytes, OverheadFor(muxer()));
            m_budget.SetHeaderBytes(m_mux.Position());
            if (m_budget.Projected() > m_budget.Limit())
                return fail(kSizeLimitTooSmall,
                            Lines({"The size limit is too small for this format.", destinationLine()}));
        }
        m_packet = av::MakePacket();
        if (!m_packet) return fail(kEncodeFailed, "Out of memory.");
        for (auto& st : m_streams) {
            st->outTb = st->ost->time_base;
            st->outIndex = st->ost->index;
            if (st->enc.Context()) st->encTb = st->enc.Context()->time_base;
            st->decoded = av::MakeFrame();
            st->filtered = av::MakeFrame();
            st->encoded = av::MakePacket();
            if (!st->decoded || !st->filtered || !st->encoded) return fail(kEncodeFailed, "Out of memory.");
        }
        return true;
    }

    bool writePacket(Stream& st, AVPacket* pkt) {
        if (m_budget.Active() && !m_budget.Admit(pkt->size)) {
            m_limitReached = true;
            av_packet_unref(pkt);
            return true;
        }
        const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (ts != AV_NOPTS_VALUE)
            m_outSeconds =
                std::max(m_outSeconds, av::Seconds(ts + std::max<int64_t>(pkt->duration, 0), st.outTb));
        const int r = m_mux.Write(pkt);
        if (r < 0) {
            if (aborted()) return false;
            if (const int e = m_mux.FileError())
                return fail(kDestinationFailed, destinationError("Writing the output file failed", e));
            return fail(kEncodeFailed,
                        Lines({std::string("The ") + st.kind() + " stream cannot be written into the " +
                                   formatName() + " file.",
                               av::ErrorText(r)}));
        }
        m_wroteAny = true;
        report(false);
        return true;
    }

    // Sends a frame to the encoder (nullptr: the end) and writes what comes out, until the
    // size limit is reached.
    bool encodeFrame(Stream& st, AVFrame* frame) {
        bool written = true;
        const int r = st.enc.Encode(
            frame, st.encoded.get(),
            [&](AVPacket* pkt) {
                pkt->stream_index = st.outIndex;
                av_packet_rescale_ts(pkt, st.encTb, st.outTb);
                written = deliverPacket(st, pkt);
                return written && !m_limitReached;
            },
            &m_abort);
        if (frame && st.video) ++m_videoFrames;
        if (!written || aborted()) return false;
        if (r < 0)
            return fail(kEncodeFailed,
                        Lines({std::string("The ") + st.kind() + " encoder \"" + st.label + "\" stopped.",
                               av::ErrorText(r)}));
        return true;
    }

    bool pullFiltered(Stream& st) {
        const AVRational sinkTb = st.graph.OutputTimeBase(0);
        while (!m_limitReached && !aborted()) {
            const int r = st.graph.Pull(0, st.filtered.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0)
                return fail(kEncodeFailed,
                            Lines({std::string("The ") + st.kind() + " filters stopped.", av::ErrorText(r)}));
            if (!encodeFiltered(st, sinkTb)) return false;
        }
        return true;
    }

    // Encodes the frame just pulled from the stream's filters.
    bool encodeFiltered(Stream& st, AVRational sinkTb) {
        AVFrame* f = st.filtered.get();
        if (f->pts != AV_NOPTS_VALUE) f->pts = av_rescale_q(f->pts, sinkTb, st.encTb);
        // A range begins with a picture of its own: its first frame is a key frame.
        if (st.video) f->pict_type = st.framesEncoded++ == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        const bool ok = deliverFrame(st, f);
        av_frame_unref(f);
        return ok;
    }

    // Made frames up to `upTo` seconds of the output, so that they go into the file beside the
    // source's own; to the end of the bridge when `upTo` is past it. Only on the one-thread path.
    bool feedBlanks(double upTo) {
        for (auto& st : m_streams) {
            if (!st->blank || st->ended) continue;
            const AVRational sinkTb = st->graph.OutputTimeBase(0);
            while (!m_limitReached && !aborted()) {
                const int r = st->graph.Pull(0, st->filtered.get());
                if (r == AVERROR_EOF || r == AVERROR(EAGAIN)) {
                    st->ended = true;
                    break;
                }
                if (r < 0)
                    return fail(kEncodeFailed, Lines({std::string("The ") + st->kind() + " filters stopped.",
                                                      av::ErrorText(r)}));
                const double at = av::Seconds(st->filtered->pts, sinkTb);
                if (!encodeFiltered(*st, sinkTb)) return false;
                if (at >= upTo) break;
            }
        }
        return !aborted();
    }

    // A decoded frame, on to the filters unless it is past the range's end.
    bool filterFrame(Stream& st, AVFrame* frame) {
        if (st.ended || (m_t1 != kNoEnd && av::Seconds(frame->pts, st.ist->time_base) >= m_t1)) {
            st.ended = true;
            av_frame_unref(frame);
            return true;
        }
        if (m_overlap) {
            av::FramePtr moved = av::MakeFrame();
            if (!moved) return fail(kEncodeFailed, "Out of memory.");
            av_frame_move_ref(moved.get(), frame);
            return st.toFilters.Push(std::move(moved));
        }
        return graphFrame(st, frame);
    }

    bool graphFrame(Stream& st, AVFrame* frame) {
        const int r = st.graph.Push(0, frame);
        av_frame_unref(frame);
        if (r < 0)
            return fail(kEncodeFailed, Lines({std::string("The ") + st.kind() + " filters refused a frame.",
                                              av::ErrorText(r)}));
        return pullFiltered(st);
    }

    bool receiveFrames(Stream& st) {
        while (!m_limitReached && !aborted()) {
            if (st.dec.Receive(st.decoded.get()) < 0)
                return true; // none ready, or a damaged one: on with the next packet
            if (!filterFrame(st, st.decoded.get())) return false;
        }
        return true;
    }

    bool copyPacket(Stream& st, AVPacket* pkt) {
        const AVRational tb = st.ist->time_base;
        const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
        if (!st.started && m_s.startSeconds > 0) {
            // A copied picture can only start at a key frame; copied sound starts at the range.
            if (st.video && !(pkt->flags & AV_PKT_FLAG_KEY)) return true;
            if (st.video && m_keyCuts && pkt->pts != AV_NOPTS_VALUE &&
                av::Seconds(pkt->pts, tb) < m_t0 - 1e-3)
                return true; // a key frame before the range's own
            if (!st.video && pkt->pts != AV_NOPTS_VALUE && av::Seconds(pkt->pts + pkt->duration, tb) <= m_t0)
                return true;
            st.started = true;
        }
        // Cut at a key frame, the range ends at the key frame the next range begins with.
        const bool keyEnd = m_keyCuts && st.video && (pkt->flags & AV_PKT_FLAG_KEY) &&
                            pkt->pts != AV_NOPTS_VALUE && av::Seconds(pkt->pts, tb) >= m_t1 - 1e-3;
        if (keyEnd || (m_t1 != kNoEnd && ts != AV_NOPTS_VALUE && av::Seconds(ts, tb) >= m_t1)) {
            st.ended = true;
            return true;
        }
        const int64_t offset = av::Timestamp(m_t0, tb);
        if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= offset;
        if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= offset;
        av_packet_rescale_ts(pkt, tb, st.outTb);
        pkt->stream_index = st.outIndex;
        pkt->pos = -1;
        ++st.packetsCopied;
        if (!st.bsf) return deliverPacket(st, pkt);
        // The filter keeps the time base; the packet is already in the output's.
        int r = av_bsf_send_packet(st.bsf.get(), pkt);
        while (r >= 0 && !m_limitReached) {
            r = av_bsf_receive_packet(st.bsf.get(), st.encoded.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r >= 0 && !deliverPacket(st, st.encoded.get())) return false;
        }
        if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF)
            return fail(kEncodeFailed,
                        Lines({"The copied video cannot be rewritten for the container.", av::ErrorText(r)}));
        return true;
    }

    bool hasAc3() const {
        for (const auto& st : m_streams)
            if (!st->video && st->ost && st->ost->codecpar->codec_id == AV_CODEC_ID_AC3) return true;
        return false;
    }

    // A source that ends well before the duration its header states (a download cut short,
    // a copy that stopped) gives a shorter output; the user is told so, and the output stays.
    void reportEarlyEnd() {
        const double stated = m_in.DurationSeconds();
        const double reached = m_in.Reached();
        // Across joins that were taken out, the reader's figures count the jumps too.
        if (m_timeline.Joins() > 0) return;
        if (!m_readToEnd || reached <= 0 || stated <= 0 || m_in.DurationGuessed()) // a guess, not a statement
            return;
        const double expected = m_t1 != kNoEnd ? std::min(m_t1 - m_in.StartSeconds(), stated) : stated;
        if (reached >= expected - kEarlyEndTolerance) return;
        if (m_events.error)
            m_events.error(kSourceEndedEarly,
                           Lines({"The source ended early, at " + ClockText(int64_t(std::floor(reached))) +
                                      " of " + ClockText(std::llround(stated)) + ".",
                                  sourceLine()}));
    }

    bool allEnded() const {
        for (const auto& st : m_streams)
            if (!st->ended && !st->blank) return false;
        return true;
    }

    bool pump() {
        AVPacket* pkt = m_packet.get();
        while (!aborted() && !m_limitReached && !allEnded()) {
            const int r = m_in.Read(pkt);
            if (r < 0) {
                if (aborted()) return false;
                if (m_in.ReadFailed(r))
                    return fail(kDecodeFailed,
                                Lines({"Reading the source failed part-way.", sourceLine(),
                                       m_in.ScriptError().empty() ? av::ErrorText(r) : m_in.ScriptError()}));
                m_readToEnd = true;
                break; // the end, or damaged data at the end: keep what was read, as players do
            }
            if (m_s.joinedSource) m_timeline.Mend(pkt);
            auto it = m_byInput.find(pkt->stream_index);
            Stream* st = it != m_byInput.end() ? it->second : nullptr;
            bool ok = true;
            if (st && !st->ended) {
                if (st->copy) {
                    ok = copyPacket(*st, pkt);
                } else if (m_overlap) {
                    av::PacketPtr moved = av::MakePacket();
                    if (!moved) return fail(kEncodeFailed, "Out of memory.");
                    av_packet_move_ref(moved.get(), pkt);
                    ok = st->toDecoder.Push(std::move(moved));
                } else {
                    st->dec.Send(pkt);
                    ok = receiveFrames(*st);
                }
            }
            av_packet_unref(pkt);
            if (!ok) return false;
            if (m_hasBlank && !feedBlanks(m_outSeconds)) return false;
        }
        return !aborted();
    }

    // What the decoder, the filters and the encoder of a stream still hold at the end.
    bool flushDecoder(Stream& st) {
        if (st.ended) return true;
        st.dec.Send(nullptr);
        return receiveFrames(st);
    }

    // The filters' input ends where its last frame ends, so that the fps filter keeps that frame.
    bool flushFilters(Stream& st) {
        const int r = st.graph.Push(0, nullptr);
        if (r < 0)
            return fail(kEncodeFailed,
                        Lines({std::string("The ") + st.kind() + " filters stopped.", av::ErrorText(r)}));
        return pullFiltered(st);
    }

    bool drain() {
        for (auto& st : m_streams) {
            if (st->copy || st->blank) continue;
            if (!flushDecoder(*st)) return false;
            if (m_limitReached || aborted()) break;
            if (!flushFilters(*st)) return false;
            if (m_limitReached || aborted()) break;
            if (!encodeFrame(*st, nullptr)) return false;
            if (m_limitReached || aborted()) break;
        }
        // Made frames last: to the bridge's end, or as far as the source's reached without one.
        if (m_hasBlank && !m_limitReached && !aborted()) {
            if (!feedBlanks(m_bridgeLength > 0 ? kNoEnd : m_outSeconds)) return false;
            for (auto& st : m_streams)
                if (st->blank && !m_limitReached && !encodeFrame(*st, nullptr)) return false;
        }
        return !aborted();
    }

    // ---- The stages side by side ----
    // Reading, and for every encoded stream its decoding, its filters and its encoder, each
    // run on a thread of their own with small queues between them, so that the sound's chain
    // and the picture's never wait for each other and no core idles between two pictures.
    // This thread writes the file, in the order the packets come, and gives every event.
    struct Written {
        Stream* stream = nullptr;
        av::PacketPtr packet;
    };

    // Hands a finished packet to the writer; the packet is left blank.
    bool deliverPacket(Stream& st, AVPacket* pkt) {
        if (!m_overlap) return writePacket(st, pkt);
        Written w{&st, av::MakePacket()};
        if (!w.packet) return fail(kEncodeFailed, "Out of memory.");
        av_packet_move_ref(w.packet.get(), pkt);
        return m_written->Push(std::move(w));
    }

    // Hands a filtered frame to the encoder; the frame is left blank.
    bool deliverFrame(Stream& st, AVFrame* frame) {
        if (!m_overlap) return encodeFrame(st, frame);
        av::FramePtr moved = av::MakeFrame();
        if (!moved) return fail(kEncodeFailed, "Out of memory.");
        av_frame_move_ref(moved.get(), frame);
        return st.toEncoder.Push(std::move(moved));
    }

    // Stops every stage: each one's next wait returns at once.
    void haltStages() {
        if (!m_overlap) return;
        m_written->Cancel();
        for (auto& st : m_streams) {
            st->toDecoder.Cancel();
            st->toFilters.Cancel();
            st->toEncoder.Cancel();
        }
    }

    template <typename Body> std::thread stageThread(Body body) {
        return std::thread([this, body] {
            try {
                if (!body()) haltStages();
            } catch (const std::exception& e) {
                fail(kEncodeFailed, Lines({"The conversion stopped unexpectedly.", e.what()}));
            }
        });
    }

    // Takes from `queue` until its end, handing each item to `each`; false when stopped.
    template <typename T, typename Each> static bool takeAll(StageQueue<T>& queue, Each each) {
        T item;
        for (;;) {
            const auto r = queue.Take(item);
            if (r == StageQueue<T>::Pop::End) return true;
            if (r != StageQueue<T>::Pop::Item || !each(item)) return false;
        }
    }

    bool readStage() {
        const bool ok = pump();
        for (auto& st : m_streams)
            if (!st->copy) st->toDecoder.Close();
        m_written->Close(); // the copied streams' packets
        return ok;
    }

    bool decodeStage(Stream& st) {
        const bool ok = takeAll(st.toDecoder, [&](av::PacketPtr& p) {
            if (st.ended) return true; // past the range: the filters want no more
            st.dec.Send(p.get());
            av_packet_unref(p.get());
            return receiveFrames(st);
        });
        if (!ok || !flushDecoder(st)) return false;
        st.toFilters.Close();
        return true;
    }

    bool filterStage(Stream& st) {
        const bool ok = takeAll(st.toFilters, [&](av::FramePtr& f) { return graphFrame(st, f.get()); });
        if (!ok || !flushFilters(st)) return false;
        st.toEncoder.Close();
        return true;
    }

    bool encodeStage(Stream& st) {
        const bool ok = takeAll(st.toEncoder, [&](av::FramePtr& f) { return encodeFrame(st, f.get()); });
        if (!ok || !encodeFrame(st, nullptr)) return false;
        m_written->Close();
        return true;
    }

    bool runSideBySide() {
        int producers = 1; // the reader, for the copied streams
        for (const auto& st : m_streams)
            if (!st->copy) ++producers;
        StageQueue<Written> written(kPacketsWaiting * m_streams.size(), producers);
        m_written = &written;
        m_overlap = true;
        std::vector<std::thread> stages;
        stages.push_back(stageThread([this] { return readStage(); }));
        for (auto& st : m_streams) {
            if (st->copy) continue;
            Stream* s = st.get();
            stages.push_back(stageThread([this, s] { return decodeStage(*s); }));
            stages.push_back(stageThread([this, s] { return filterStage(*s); }));
            stages.push_back(stageThread([this, s] { return encodeStage(*s); }));
        }
        // An abort is looked for every hundredth of a second by a watcher of its own; once seen,
        // every stage's wait ends at once, so the queues' waits stay plain ones.
        std::atomic<bool> over = false;
        std::thread watcher([this, &over] {
            while (!over.load() && !aborted())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (aborted()) haltStages();
        });
        for (;;) {
            Written w;
            const auto r = written.Take(w);
            if (aborted()) {
                haltStages();
                break;
            }
            if (r != StageQueue<Written>::Pop::Item) break;
            if (!writePacket(*w.stream, w.packet.get()) || m_limitReached) {
                haltStages();
                break;
            }
        }
        for (std::thread& t : stages)
            t.join();
        over = true;
        watcher.join();
        m_overlap = false;
        m_written = nullptr;
        std::optional<std::pair<int, std::string>> pending;
        {
            std::lock_guard lock(m_pendingMutex);
            pending.swap(m_pendingError);
        }
        if (pending && !aborted() && m_events.error) m_events.error(pending->first, pending->second);
        return !m_failed && !aborted();
    }

    bool checkDecoded() {
        for (const auto& st : m_streams)
            if (!st->copy && st->dec.PacketsSent() > 0 && st->dec.FramesDecoded() == 0)
                return fail(kDecodeFailed, Lines({std::string("The ") + st->kind() +
                                                      " stream of the source cannot be decoded.",
                                                  sourceLine()}));
        if (!m_wroteAny) {
            if (m_limitReached)
                return fail(kSizeLimitTooSmall,
                            Lines({"The size limit is too small for this format.", destinationLine()}));
            return fail(
                kDecodeFailed,
                Lines({"Nothing could be read from the source in the range to convert.", sourceLine()}));
        }
        return true;
    }

    bool finish() {
        const int r = m_mux.Finish();
        if (aborted()) return false;
        if (r < 0) return fail(kDestinationFailed, destinationError("Writing the output file failed", r));
        if (muxer() == "mpeg" && hasAc3()) {
            std::string why;
            if (DropMisleadingAc3Timestamps(m_out->TempPath(), &why) < 0)
                return fail(kDestinationFailed,
                            Lines({"Writing the output file failed: " + why + ".", destinationLine()}));
        }
        if (m_budget.Active()) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(m_out->TempPath(), ec);
            if (!ec && int64_t(size) > m_budget.Limit())
                return fail(kSizeLimitTooSmall,
                            Lines({"The output came out larger than the size limit.", destinationLine()}));
        }
        std::string why;
        if (!m_out->Commit(&why)) {
            if (m_out->Taken() && m_events.destinationTaken && !aborted()) {
                m_events.destinationTaken();
                m_failed = true;
                return false;
            }
            return fail(kDestinationFailed,
                        Lines({"The output file cannot be put in place.", destinationLine(), why}));
        }
        return true;
    }

    const ConvertSettings& m_s;
    const ConvertEvents& m_events;
    const std::atomic<bool>& m_abort;
    const Clock::time_point m_started;
    Clock::time_point m_lastProgress{};

    const AVOutputFormat* m_oformat = nullptr;
    Demuxer m_in;
    std::unique_ptr<OutputFile> m_out; // declared before m_mux: the file is closed before it is removed
    Muxer m_mux;
    std::vector<std::unique_ptr<Stream>> m_streams;
    std::map<int, Stream*> m_byInput;
    av::PacketPtr m_packet; // the reader's
    SizeBudget m_budget;
    JoinedTimeline m_timeline;

    double m_t0 = 0;
    double m_t1 = kNoEnd;
    double m_rangeSeconds = 0;
    double m_bridgeLength = 0;
    int m_bridgeRate = 48000;
    bool m_keyCuts = false;   // a copied picture's range was moved to its key frames
    bool m_readToEnd = false; // reading stopped at the end of the data, not at the range's end
    double m_outSeconds = 0;
    std::atomic<int64_t> m_videoFrames = 0;
    std::atomic<bool> m_failed = false;
    bool m_hasBlank = false;
    std::atomic<bool> m_limitReached = false;
    bool m_wroteAny = false;
    std::set<std::string> m_warned;

    std::thread::id m_eventThread;
    bool m_overlap = false; // the stages run side by side (set while they do)
    StageQueue<Written>* m_written = nullptr;
    std::mutex m_pendingMutex;
    std::optional<std::pair<int, std::string>> m_pendingError;
};

} // namespace

bool Transcode(const ConvertSettings& settings, const ConvertEvents& events, const std::atomic<bool>& abort) {
    av::InitLibav();
    Transcoder t(settings, events, abort);
    return t.Run();
}

} // namespace rb::media
