#include "Transcoder.h"

#include "ConvertErrors.h"
#include "EncoderRules.h"
#include "FormatTable.h"
#include "Libav.h"
#include "OutputFile.h"
#include "ProgramStreamRepair.h"
#include "SizeBudget.h"
#include "media/probe/StreamChoice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace rb::media {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kNoEnd = std::numeric_limits<double>::infinity();

std::string lines(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!text.empty()) text += "\r\n";
        text += p;
    }
    return text;
}

std::string number(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

// "0:00:04": hours, minutes and seconds, as the program shows durations.
std::string clockText(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  int(seconds / 60 % 60), int(seconds % 60));
    return buf;
}

// Containers state durations a little past the last packet's end; a second more is a cut.
constexpr double kEarlyEndTolerance = 1.0;

std::string ratio(int num, int den) {
    return std::to_string(num) + "/" + std::to_string(den);
}

struct OutputDeleter {
    void operator()(AVFormatContext* oc) const {
        if (oc->pb && !(oc->oformat->flags & AVFMT_NOFILE)) avio_closep(&oc->pb);
        avformat_free_context(oc);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

struct InOutDeleter {
    void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};

struct Stream {
    bool video = false;
    bool copy = false;
    AVStream* ist = nullptr;
    AVStream* ost = nullptr;
    const AVCodec* encoder = nullptr;
    const char* fourcc = nullptr;
    const char* options = nullptr;
    std::string label; // the codec's name as the user picked it, for messages
    av::CodecPtr dec;
    av::CodecPtr enc;
    av::GraphPtr graph;
    av::BsfPtr bsf; // copied H.264 from MP4-like sources into containers that want start codes
    AVFilterContext* src = nullptr;
    AVFilterContext* sink = nullptr;
    bool ended = false;   // past the end of the range: nothing more goes in
    bool started = false; // a copied stream has reached its first usable packet
    int64_t packetsIn = 0;
    int64_t framesDecoded = 0;
    int64_t nextPts = AV_NOPTS_VALUE;

    const char* kind() const { return video ? "video" : "audio"; }
};

class Transcoder {
public:
    Transcoder(const ConvertSettings& s, const ConvertEvents& e, const std::atomic<bool>& abort)
        : m_s(s), m_events(e), m_abort(abort), m_started(Clock::now()) {}

    bool Run() {
        if (!resolveFormat() || !openSource() || !planStreams() || !openOutput()) return false;
        if (!pump()) return false;
        if (!m_limitReached && !drain()) return false;
        if (!checkDecoded() || !finish()) return false;
        reportEarlyEnd();
        report(true);
        return true;
    }

private:
    // ---- Reporting ----
    bool aborted() const { return m_abort.load(std::memory_order_relaxed); }

    bool fail(int code, const std::string& text) {
        if (!m_failed && !aborted() && m_events.error) m_events.error(code, text);
        m_failed = true;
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
        int percent = m_rangeSeconds > 0 ? int(m_outSeconds * 100.0 / m_rangeSeconds) : 0;
        percent = std::clamp(percent, 0, final && !m_limitReached ? 100 : 99);
        if (final && !m_limitReached) percent = 100;
        m_events.progress(percent, int(std::lround(m_outSeconds)), std::round(fps * 10) / 10);
    }

    // "MP4" for "MP4 - MPEG4 Container".
    std::string formatName() const {
        const std::string item = m_format->item;
        return item.substr(0, item.find(" - "));
    }

    std::string sourceLine() const { return "Source: " + m_s.sourceFile; }
    // The system's reason goes on the first line, which the run's log and error box show.
    std::string destinationError(const char* what, int err) const {
        return lines({std::string(what) + ": " + av::ErrorText(err) + ".", destinationLine()});
    }
    std::string destinationLine() const { return "Destination: " + m_s.destinationFile; }

    // ---- Stages ----
    bool resolveFormat() {
        m_format = OutputFormatAt(m_s.outputFormat);
        if (!m_format)
            return fail(kBadSettings, lines({"The destination format is not known.",
                                             "Format number: " + std::to_string(m_s.outputFormat)}));
        m_oformat = av_guess_format(m_format->muxer, nullptr, nullptr);
        if (!m_oformat)
            return fail(kCodecUnavailable, lines({"This build cannot write the format.",
                                                  std::string("Format: ") + m_format->item}));
        if (m_s.destinationFile.empty()) return fail(kDestinationFailed, "No destination file is set.");
        if (m_s.startSeconds < 0 || m_s.lengthSeconds < 0 || m_s.sizeLimitMB < 0)
            return fail(kBadSettings, "The range to convert is not valid.");
        return true;
    }

    bool openSource() {
        if (m_s.sourceFile.empty()) return fail(kSourceUnreadable, "No source file is set.");
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::file_status status = fs::status(m_s.sourceFile, ec);
        if (ec || !fs::exists(status) || fs::is_directory(status))
            return fail(kSourceUnreadable, lines({"Cannot open the source file.", sourceLine(),
                                                  ec ? ec.message() : std::string("No such file")}));
        // A pipe or a device has no size; an ordinary empty file has nothing to convert.
        if (fs::is_regular_file(status) && fs::file_size(m_s.sourceFile, ec) == 0 && !ec)
            return fail(kSourceUnreadable, lines({"The source file is empty.", sourceLine()}));
        int err = 0;
        m_in = av::OpenInput(m_s.sourceFile, &m_abort, &err);
        if (!m_in) {
            if (aborted()) return false;
            return fail(kSourceUnreadable,
                        lines({"Cannot open the source file.", sourceLine(), av::ErrorText(err)}));
        }
        AVFormatContext* ic = m_in.get();
        m_startTime = ic->start_time != AV_NOPTS_VALUE ? ic->start_time / double(AV_TIME_BASE) : 0;
        double duration = ic->duration != AV_NOPTS_VALUE ? ic->duration / double(AV_TIME_BASE) : 0;
        m_sourceDuration = duration;
        if (duration > 0 && m_s.startSeconds >= duration)
            return fail(kBadSettings, lines({"The range starts past the end of the source.", sourceLine()}));
        m_t0 = m_startTime + m_s.startSeconds;
        m_t1 = m_s.lengthSeconds > 0 ? m_t0 + m_s.lengthSeconds : kNoEnd;
        const double rest = duration > 0 ? duration - m_s.startSeconds : 0;
        m_rangeSeconds = m_s.lengthSeconds > 0
                             ? (rest > 0 ? std::min<double>(m_s.lengthSeconds, rest) : m_s.lengthSeconds)
                             : rest;
        return true;
    }

    // Picks the encoder of a "Default" choice: the first of the format's list this build has.
    static const AVCodec* defaultEncoder(const char* const (&names)[3]) {
        for (const char* n : names)
            if (n)
                if (const AVCodec* c = avcodec_find_encoder_by_name(n)) return c;
        return nullptr;
    }

    bool planVideo(int index) {
        const VideoCodecEntry* vc = VideoCodecAt(m_s.videoCodec);
        if (!vc)
            return fail(kBadSettings, lines({"The video codec is not known.",
                                             "Codec number: " + std::to_string(m_s.videoCodec)}));
        if (vc->choice == CodecChoice::Empty || m_format->audioOnly || index < 0) return true;
        auto st = std::make_unique<Stream>();
        st->video = true;
        st->ist = m_in->streams[index];
        const AVCodecID sourceCodec = st->ist->codecpar->codec_id;
        if (vc->choice == CodecChoice::Same) {
            if (av::ContainerTakes(m_oformat, sourceCodec)) {
                st->copy = true;
                st->label = avcodec_get_name(sourceCodec);
                std::string note;
                const ResolutionEntry* r = ResolutionAt(m_s.videoResolution);
                const FpsEntry* f = FrameRateAt(m_s.fpsPreset);
                const AspectEntry* a = AspectAt(m_s.videoAspect);
                if ((r && (r->kind == ResolutionEntry::Size || r->kind == ResolutionEntry::Letterbox)) ||
                    (f && f->kind != FpsEntry::Default) || (a && a->num))
                    note = "The video stream is copied as it is; the picture size, frame rate and aspect "
                           "settings "
                           "do not apply to it.";
                warn(note);
                // Only the QuickTime family keeps a display matrix.
                const std::string muxer = m_format->muxer;
                bool quarterTurn = false;
                if (!av::OrientationFilters(av::DisplayMatrix(st->ist), &quarterTurn).empty() &&
                    muxer != "mov" && muxer != "mp4" && muxer != "3gp" && muxer != "3g2") {
                    note = "The video stream is copied as it is, and the " + formatName() +
                           " format cannot keep its rotation: players show the picture turned.";
                    warn(note);
                }
                m_streams.push_back(std::move(st));
                return true;
            }
            st->encoder = defaultEncoder(m_format->videoDefaults);
            if (st->encoder) {
                std::string note = "The " + formatName() + " format cannot hold the source's " +
                                   avcodec_get_name(sourceCodec) + " video; it is converted to " +
                                   st->encoder->name + ".";
                warn(note);
            }
        } else if (vc->choice == CodecChoice::Default) {
            st->encoder = defaultEncoder(m_format->videoDefaults);
        } else {
            st->encoder = avcodec_find_encoder_by_name(vc->encoder);
            st->fourcc = vc->fourcc;
            st->options = vc->options;
            if (!st->encoder)
                return fail(kCodecUnavailable, lines({std::string("The video codec \"") + vc->item +
                                                          "\" has no encoder in this build.",
                                                      std::string("Encoder: ") + vc->encoder}));
        }
        if (!st->encoder)
            return fail(kCodecUnavailable,
                        lines({"No video encoder for the destination format is in this build.",
                               std::string("Format: ") + m_format->item}));
        st->label = vc->choice == CodecChoice::Encoder ? vc->item : st->encoder->name;
        if (!av::ContainerTakes(m_oformat, st->encoder->id))
            return fail(
                kCodecUnavailable,
                lines({"The " + formatName() + " format cannot hold the video codec \"" + st->label + "\".",
                       "Choose another video codec or destination format."}));
        m_streams.push_back(std::move(st));
        return true;
    }

    bool planAudio(int index) {
        const AudioCodecEntry* ac = AudioCodecAt(m_s.audioCodec);
        if (!ac)
            return fail(kBadSettings, lines({"The audio codec is not known.",
                                             "Codec number: " + std::to_string(m_s.audioCodec)}));
        if (ac->choice == CodecChoice::Empty || index < 0) return true;
        auto st = std::make_unique<Stream>();
        st->ist = m_in->streams[index];
        const AVCodecID sourceCodec = st->ist->codecpar->codec_id;
        if (ac->choice == CodecChoice::Same) {
            if (av::ContainerTakes(m_oformat, sourceCodec)) {
                st->copy = true;
                st->label = avcodec_get_name(sourceCodec);
                m_streams.push_back(std::move(st));
                return true;
            }
            st->encoder = defaultEncoder(m_format->audioDefaults);
            if (st->encoder) {
                std::string note = "The " + formatName() + " format cannot hold the source's " +
                                   avcodec_get_name(sourceCodec) + " sound; it is converted to " +
                                   st->encoder->name + ".";
                warn(note);
            }
        } else if (ac->choice == CodecChoice::Default) {
            st->encoder = defaultEncoder(m_format->audioDefaults);
        } else {
            st->encoder = avcodec_find_encoder_by_name(ac->encoder);
            if (!st->encoder)
                return fail(kCodecUnavailable, lines({std::string("The audio codec \"") + ac->item +
                                                          "\" has no encoder in this build.",
                                                      std::string("Encoder: ") + ac->encoder}));
        }
        if (!st->encoder)
            return fail(kCodecUnavailable,
                        lines({"No audio encoder for the destination format is in this build.",
                               std::string("Format: ") + m_format->item}));
        st->label = ac->choice == CodecChoice::Encoder ? ac->item : st->encoder->name;
        if (!av::ContainerTakes(m_oformat, st->encoder->id)) {
            // Sample layouts differ only in sign or byte order: write one the container holds.
            const AVCodecID pcm =
                av::IsPcm(st->encoder->id) ? av::NearestPcmFor(m_oformat, st->encoder->id) : AV_CODEC_ID_NONE;
            if (pcm == AV_CODEC_ID_NONE)
                return fail(kCodecUnavailable,
                            lines({"The " + formatName() + " format cannot hold the audio codec \"" +
                                       st->label + "\".",
                                   "Choose another audio codec or destination format."}));
            const AVCodec* other = avcodec_find_encoder(pcm);
            std::string note = "The " + formatName() + " format cannot hold " + st->encoder->name +
                               " sound; " + other->name + " is written instead.";
            warn(note);
            st->encoder = other;
        }
        m_streams.push_back(std::move(st));
        return true;
    }

    bool planStreams() {
        AVFormatContext* ic = m_in.get();
        const int v = av::MainStream(ic, AVMEDIA_TYPE_VIDEO);
        const int a = av::MainStream(ic, AVMEDIA_TYPE_AUDIO);
        if (!planVideo(v) || !planAudio(a)) return false;
        if (v < 0 && a < 0)
            return fail(
                kSourceUnreadable,
                lines({"The source has no video or audio stream that can be decoded.", sourceLine()}));
        if (m_streams.empty()) {
            std::string why = "The source has no stream that the chosen settings keep.";
            if (m_format->audioOnly && a < 0)
                why = std::string("The source has no sound for the ") + formatName() + " format.";
            return fail(kNothingToConvert, lines({why, sourceLine()}));
        }
        for (auto& st : m_streams) {
            m_byInput[st->ist->index] = st.get();
            if (st->copy) continue;
            const AVCodec* codec = avcodec_find_decoder(st->ist->codecpar->codec_id);
            st->dec.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
            int r = st->dec ? avcodec_parameters_to_context(st->dec.get(), st->ist->codecpar)
                            : AVERROR_DECODER_NOT_FOUND;
            if (r >= 0) {
                st->dec->pkt_timebase = st->ist->time_base;
                st->dec->thread_count = m_s.threadCount;
                if (st->video) st->dec->framerate = av_guess_frame_rate(ic, st->ist, nullptr);
                r = avcodec_open2(st->dec.get(), codec, nullptr);
            }
            if (r < 0)
                return fail(kDecodeFailed, lines({std::string("The ") + st->kind() +
                                                      " stream of the source cannot be decoded.",
                                                  sourceLine(), av::ErrorText(r)}));
            if (st->video &&
                (st->dec->width <= 0 || st->dec->height <= 0 || st->dec->pix_fmt == AV_PIX_FMT_NONE))
                return fail(kDecodeFailed,
                            lines({"The picture size of the source is not known.", sourceLine()}));
            if (!st->video && (st->dec->sample_rate <= 0 || st->dec->ch_layout.nb_channels <= 0 ||
                               st->dec->sample_fmt == AV_SAMPLE_FMT_NONE))
                return fail(kDecodeFailed,
                            lines({"The sound format of the source is not known.", sourceLine()}));
        }
        if (m_s.startSeconds > 0) {
            const int64_t ts = std::llround(m_t0 * AV_TIME_BASE);
            avformat_seek_file(ic, -1, std::numeric_limits<int64_t>::min(), ts, ts,
                               0); // else read from the start
        }
        return true;
    }

    bool buildGraph(Stream& st, const std::string& srcArgs, const std::string& chain) {
        st.graph.reset(avfilter_graph_alloc());
        if (!st.graph) return fail(kEncodeFailed, "Out of memory.");
        st.graph->nb_threads = m_s.threadCount;
        const bool video = st.video;
        int r = avfilter_graph_create_filter(&st.src, avfilter_get_by_name(video ? "buffer" : "abuffer"),
                                             "in", srcArgs.c_str(), nullptr, st.graph.get());
        if (r >= 0)
            r = avfilter_graph_create_filter(&st.sink,
                                             avfilter_get_by_name(video ? "buffersink" : "abuffersink"),
                                             "out", nullptr, nullptr, st.graph.get());
        if (r >= 0) {
            std::unique_ptr<AVFilterInOut, InOutDeleter> outputs(avfilter_inout_alloc()),
                inputs(avfilter_inout_alloc());
            outputs->name = av_strdup("in");
            outputs->filter_ctx = st.src;
            inputs->name = av_strdup("out");
            inputs->filter_ctx = st.sink;
            AVFilterInOut* in = inputs.release();
            AVFilterInOut* out = outputs.release();
            r = avfilter_graph_parse_ptr(st.graph.get(), chain.c_str(), &in, &out, nullptr);
            avfilter_inout_free(&in);
            avfilter_inout_free(&out);
        }
        if (r >= 0) r = avfilter_graph_config(st.graph.get(), nullptr);
        if (r < 0)
            return fail(kEncodeFailed, lines({std::string("The ") + st.kind() + " filters cannot be set up.",
                                              "Filters: " + chain, av::ErrorText(r)}));
        return true;
    }

    std::string trimFilter(bool video) const {
        std::string f;
        if (m_s.startSeconds > 0 || m_t1 != kNoEnd) {
            f = video ? "trim=start=" : "atrim=start=";
            f += number(m_t0);
            if (m_t1 != kNoEnd) f += ":end=" + number(m_t1);
            f += ",";
        }
        f += video ? "setpts=PTS-" : "asetpts=PTS-";
        f += number(m_t0) + "/TB";
        return f;
    }

    AVRational wantedFrameRate(const Stream& st) const {
        AVRational source = av_guess_frame_rate(m_in.get(), st.ist, nullptr);
        if (source.num <= 0 || source.den <= 0 || av_q2d(source) > 240) source = {25, 1};
        const FpsEntry* f = FrameRateAt(m_s.fpsPreset);
        if (!f || f->kind == FpsEntry::Default) return source;
        if (f->kind == FpsEntry::Manual) return m_s.fpsValue > 0 ? av_d2q(m_s.fpsValue, 100000) : source;
        return {f->num, f->den};
    }

    int64_t sourceVideoBitrate(const Stream& st) const {
        int64_t bits = st.ist->codecpar->bit_rate;
        if (bits <= 0 && m_in->bit_rate > 0) {
            bits = m_in->bit_rate;
            for (unsigned i = 0; i < m_in->nb_streams; ++i)
                if (m_in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                    bits -= m_in->streams[i]->codecpar->bit_rate;
        }
        return std::max<int64_t>(bits, 0);
    }

    // The sound's bits per second once encoded, for the size budget.
    int64_t plannedAudioBitrate() const {
        for (const auto& st : m_streams) {
            if (st->video) continue;
            if (st->enc) return st->enc->bit_rate > 0 ? st->enc->bit_rate : 0;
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
            if (!st->video && st->enc)
                return st->enc->frame_size > 0 ? double(st->enc->sample_rate) / st->enc->frame_size : 50.0;
        return 0;
    }

    bool setUpVideo(Stream& st) {
        AVCodecContext* dec = st.dec.get();
        const AVCodec* enc = st.encoder;
        std::string note;
        const ResolutionEntry* res = ResolutionAt(m_s.videoResolution);
        if (!res)
            return fail(kBadSettings, lines({"The video resolution is not known.",
                                             "Resolution number: " + std::to_string(m_s.videoResolution)}));
        // The picture as players show it: turned the way the stream's display matrix says.
        bool quarterTurn = false;
        const std::string turn = av::OrientationFilters(av::DisplayMatrix(st.ist), &quarterTurn);
        AVRational sar = dec->sample_aspect_ratio;
        if (sar.num <= 0 || sar.den <= 0) sar = {0, 1};
        int shownW = dec->width, shownH = dec->height;
        // The container's pixel shape wins over the stream's, as in players.
        AVRational shownSar = av_guess_sample_aspect_ratio(m_in.get(), st.ist, nullptr);
        if (shownSar.num <= 0 || shownSar.den <= 0) shownSar = {1, 1};
        if (quarterTurn) {
            std::swap(shownW, shownH);
            shownSar = {shownSar.den, shownSar.num};
        }
        AVRational pictureDar{};
        av_reduce(&pictureDar.num, &pictureDar.den, int64_t(shownW) * shownSar.num,
                  int64_t(shownH) * shownSar.den, 1 << 20);

        // The frame and the shape of its pixels: a display aspect the settings name (the aspect
        // list, or a wide DVD size) holds whatever size the encoder needs; otherwise a fixed
        // size has square pixels and the source's size keeps the source's pixels.
        av::FrameSize size;
        const bool fixed = res->kind == ResolutionEntry::Size || res->kind == ResolutionEntry::Letterbox;
        AVRational namedDar{0, 1};
        if (fixed && res->darNum) namedDar = {res->darNum, res->darDen};
        if (const AspectEntry* a = AspectAt(m_s.videoAspect); a && a->num) namedDar = {a->num, a->den};
        AVRational frameSar = fixed ? AVRational{1, 1} : shownSar;
        if (fixed)
            size = {res->width, res->height, res->innerWidth, res->innerHeight};
        else
            size = {shownW, shownH, shownW, shownH};
        size = av::AdaptFrameSize(enc, size, &note);
        warn(note);
        if (namedDar.num)
            av_reduce(&frameSar.num, &frameSar.den, int64_t(namedDar.num) * size.height,
                      int64_t(namedDar.den) * size.width, 65535);
        // The picture keeps its shape inside the frame's picture area; black fills the rest.
        const av::PictureFit fit = av::FitPicture(size.innerWidth, size.innerHeight, frameSar, pictureDar);

        AVRational rate = av::AdaptFrameRate(enc, wantedFrameRate(st), &note);
        warn(note);
        av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535); // MPEG-4 keeps time in 16 bits
        const AVPixelFormat pixfmt = av::ChoosePixelFormat(enc, dec->pix_fmt, &note);
        warn(note);

        const AVRational tb = st.ist->time_base;
        std::string srcArgs = "video_size=" + std::to_string(dec->width) + "x" + std::to_string(dec->height) +
                              ":pix_fmt=" + std::to_string(dec->pix_fmt) +
                              ":time_base=" + ratio(tb.num, tb.den) +
                              ":pixel_aspect=" + ratio(sar.num, sar.den);
        std::string chain = trimFilter(true);
        chain += ",fps=" + ratio(rate.num, rate.den);
        if (!turn.empty()) chain += "," + turn;
        chain += ",scale=" + std::to_string(fit.width) + ":" + std::to_string(fit.height);
        if (fit.width != size.width || fit.height != size.height)
            chain += ",pad=" + std::to_string(size.width) + ":" + std::to_string(size.height) + ":" +
                     std::to_string(((size.width - fit.width) / 2) & ~1) + ":" +
                     std::to_string(((size.height - fit.height) / 2) & ~1) + ":black";
        chain += ",setsar=r=" + ratio(frameSar.num, frameSar.den) + ":max=65535";
        chain += std::string(",format=") + av_get_pix_fmt_name(pixfmt);
        if (!buildGraph(st, srcArgs, chain)) return false;

        st.enc.reset(avcodec_alloc_context3(enc));
        AVCodecContext* c = st.enc.get();
        if (!c) return fail(kEncodeFailed, "Out of memory.");
        c->width = av_buffersink_get_w(st.sink);
        c->height = av_buffersink_get_h(st.sink);
        c->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(st.sink));
        c->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(st.sink);
        c->framerate = av_buffersink_get_frame_rate(st.sink);
        if (c->framerate.num <= 0) c->framerate = rate;
        c->time_base = av_inv_q(c->framerate);
        c->thread_count = m_s.threadCount;
        if (m_oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (enc->capabilities & AV_CODEC_CAP_EXPERIMENTAL)
            c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
        if (st.fourcc) {
            const unsigned tag = MKTAG(st.fourcc[0], st.fourcc[1], st.fourcc[2], st.fourcc[3]);
            if (m_oformat->codec_tag && av_codec_get_id(m_oformat->codec_tag, tag) == enc->id)
                c->codec_tag = tag;
        }
        setVideoRate(st, c);

        AVDictionary* opts = nullptr;
        if (st.options) av_dict_parse_string(&opts, st.options, "=", ":", 0);
        if (std::string(enc->name) == "mpeg4") {
            // The stream says which Simple Profile level it keeps to; left alone the encoder
            // declares level 1, which is for 176x144 at 64 kbit/s.
            const AVDictionaryEntry* bf = av_dict_get(opts, "bf", nullptr, 0);
            if (!bf || std::atoi(bf->value) == 0)
                c->level = av::Mpeg4SimpleLevel(c->width, c->height, c->framerate,
                                                std::max(c->bit_rate, c->rc_max_rate), c->rc_buffer_size);
        }
        int r = avcodec_open2(c, enc, &opts);
        av_dict_free(&opts);
        if (r < 0)
            return fail(kEncodeFailed,
                        lines({"The video encoder \"" + st.label + "\" cannot start with these settings.",
                               std::string("Encoder: ") + enc->name, av::ErrorText(r)}));
        return true;
    }

    void setVideoRate(Stream& st, AVCodecContext* c) {
        const AVCodec* enc = st.encoder;
        const bool x264 = std::string(enc->name) == "libx264";
        const bool theora = enc->id == AV_CODEC_ID_THEORA;
        const double fps = av_q2d(c->framerate);
        int64_t bitrate = m_s.videoBitrate > 0 ? int64_t(m_s.videoBitrate) * 1000 : 0;
        if (!bitrate && m_s.videoRatePreset == 2) bitrate = sourceVideoBitrate(st); // "Same Video Rate"
        int q = 0;
        if (!bitrate && m_s.qMin > 0) q = (m_s.qMin + std::max(m_s.qMin, m_s.qMax) + 1) / 2;

        int64_t cap = 0; // the size limit's ceiling, enforced through the encoder's rate buffer
        if (m_s.sizeLimitMB > 0 && m_rangeSeconds > 0) {
            // Fit the whole range: the budget's bitrate wins when it is below what would be used.
            int64_t budget = SizeBudget::VideoBitrateFor(
                int64_t(m_s.sizeLimitMB) * 1048576, OverheadFor(m_format->muxer), m_rangeSeconds,
                plannedAudioBitrate(), fps + audioPacketsPerSecond());
            budget = std::max<int64_t>(budget, 16000); // below that the limit itself cuts the file
            cap = budget;
            if (x264 && !bitrate && !q) {
                // Constant quality stays; the rate buffer keeps it under the budget.
            } else {
                const int64_t natural =
                    bitrate ? bitrate : av::DefaultVideoBitrate(enc, c->width, c->height, fps);
                if (budget < natural || !q) {
                    bitrate = std::min(budget, natural);
                    q = 0;
                }
            }
        }
        if (bitrate) {
            c->bit_rate = bitrate;
            int64_t maxRate = m_s.videoMaxRate > 0 ? int64_t(m_s.videoMaxRate) * 1000 : 0;
            int64_t minRate = m_s.videoMinRate > 0 ? int64_t(m_s.videoMinRate) * 1000 : 0;
            if (maxRate && maxRate < bitrate) maxRate = bitrate;
            if (minRate > bitrate) minRate = bitrate;
            int64_t buffer = m_s.videoBufferSize > 0 ? int64_t(m_s.videoBufferSize) * 1000 : maxRate;
            if (cap && (!maxRate || maxRate > cap)) maxRate = buffer = std::max(cap, bitrate);
            if (maxRate) {
                c->rc_max_rate = maxRate;
                c->rc_buffer_size = int(std::min<int64_t>(buffer, INT32_MAX));
            }
            if (minRate && av::UsesMpegQuantiser(enc)) c->rc_min_rate = minRate;
        } else if (cap) { // libx264 at constant quality under the size limit
            c->rc_max_rate = cap;
            c->rc_buffer_size = int(std::min<int64_t>(cap, INT32_MAX));
        } else if (q) {
            if (x264) {
                av_opt_set_double(c->priv_data, "crf", std::clamp(12 + 2 * q, 0, 51), 0);
            } else if (theora) {
                c->flags |= AV_CODEC_FLAG_QSCALE;
                c->global_quality = std::clamp(11 - q, 0, 10) * FF_QP2LAMBDA;
            } else if (av::UsesMpegQuantiser(enc) || enc->id == AV_CODEC_ID_SNOW) {
                c->flags |= AV_CODEC_FLAG_QSCALE;
                c->global_quality = q * FF_QP2LAMBDA;
            } else {
                c->bit_rate = av::DefaultVideoBitrate(enc, c->width, c->height, fps);
            }
        } else if (!x264) { // libx264 keeps its own constant-quality default
            c->bit_rate = av::DefaultVideoBitrate(enc, c->width, c->height, fps);
        }
        if (av::UsesMpegQuantiser(enc)) {
            if (m_s.qMin > 0) c->qmin = std::clamp(m_s.qMin, 1, 31);
            if (m_s.qMax > 0) c->qmax = std::clamp(std::max(m_s.qMax, m_s.qMin), 1, 31);
        }
    }

    bool setUpAudio(Stream& st) {
        AVCodecContext* dec = st.dec.get();
        const AVCodec* enc = st.encoder;
        std::string note;
        AVChannelLayout source{};
        if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            dec->ch_layout.order == AV_CHANNEL_ORDER_CUSTOM)
            av_channel_layout_default(&source, dec->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&source, &dec->ch_layout);

        int rate = SampleRateFromSetting(m_s.audioSampleRate);
        if (rate <= 0) rate = dec->sample_rate;
        rate = av::AdaptSampleRate(enc, m_oformat, rate, &note);
        warn(note);

        AVChannelLayout wanted{};
        if (m_s.audioChannels == 1 || m_s.audioChannels == 2)
            av_channel_layout_default(&wanted, m_s.audioChannels);
        else
            av_channel_layout_copy(&wanted, &source);
        AVChannelLayout layout{};
        av::AdaptChannels(enc, m_oformat, wanted, &layout, &note);
        warn(note);
        const AVSampleFormat fmt = av::ChooseSampleFormat(enc, dec->sample_fmt);

        char srcLayout[128] = {}, outLayout[128] = {};
        av_channel_layout_describe(&source, srcLayout, sizeof srcLayout);
        av_channel_layout_describe(&layout, outLayout, sizeof outLayout);
        const AVRational tb = st.ist->time_base;
        const std::string srcArgs =
            "time_base=" + ratio(tb.num, tb.den) + ":sample_rate=" + std::to_string(dec->sample_rate) +
            ":sample_fmt=" + av_get_sample_fmt_name(dec->sample_fmt) + ":channel_layout=" + srcLayout;
        const std::string chain = trimFilter(false) + ",aresample=" + std::to_string(rate) +
                                  ",aformat=sample_fmts=" + av_get_sample_fmt_name(fmt) +
                                  ":sample_rates=" + std::to_string(rate) + ":channel_layouts=" + outLayout;
        av_channel_layout_uninit(&source);
        av_channel_layout_uninit(&wanted);
        const bool graphOk = buildGraph(st, srcArgs, chain);
        if (!graphOk) {
            av_channel_layout_uninit(&layout);
            return false;
        }

        const int64_t wantedBitrate =
            av::IsPcm(enc->id) ? 0
                               : (m_s.audioBitrate > 0 ? int64_t(m_s.audioBitrate) * 1000
                                                       : av::DefaultAudioBitrate(enc, layout.nb_channels));
        // Some encoders take only certain bitrates (MP2's table, Vorbis' range for the rate and
        // channels): try the nearest ones in turn.
        std::vector<int64_t> tries{wantedBitrate};
        if (wantedBitrate > 0) {
            static const int standard[] = {8,   16,  24,  32,  40,  48,  56,  64,  80,  96,  112,
                                           128, 144, 160, 192, 224, 256, 320, 384, 448, 512, 640};
            std::vector<int64_t> others;
            for (int k : standard)
                if (int64_t(k) * 1000 != wantedBitrate) others.push_back(int64_t(k) * 1000);
            std::stable_sort(others.begin(), others.end(), [&](int64_t x, int64_t y) {
                return std::llabs(x - wantedBitrate) < std::llabs(y - wantedBitrate);
            });
            tries.insert(tries.end(), others.begin(), others.end());
            tries.push_back(0); // at last the encoder's own choice (Vorbis' quality mode)
        }
        int r = 0;
        for (int64_t bitrate : tries) {
            st.enc.reset(avcodec_alloc_context3(enc));
            AVCodecContext* c = st.enc.get();
            if (!c) return fail(kEncodeFailed, "Out of memory.");
            c->sample_rate = av_buffersink_get_sample_rate(st.sink);
            av_buffersink_get_ch_layout(st.sink, &c->ch_layout);
            c->sample_fmt = static_cast<AVSampleFormat>(av_buffersink_get_format(st.sink));
            c->time_base = {1, c->sample_rate};
            c->bit_rate = bitrate;
            c->thread_count = m_s.threadCount;
            if (m_oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (enc->capabilities & AV_CODEC_CAP_EXPERIMENTAL)
                c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
            r = avcodec_open2(c, enc, nullptr);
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
            if (aborted()) break;
        }
        av_channel_layout_uninit(&layout);
        if (r < 0)
            return fail(kEncodeFailed,
                        lines({"The audio encoder \"" + st.label + "\" cannot start with these settings.",
                               std::string("Encoder: ") + enc->name, av::ErrorText(r)}));
        AVCodecContext* c = st.enc.get();
        if (!(enc->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && c->frame_size > 0)
            av_buffersink_set_frame_size(st.sink, unsigned(c->frame_size));
        return true;
    }

    // H.264 and H.265 read from MP4, MOV or Matroska carry length-prefixed units; AVI, MPEG
    // and ASF players expect start codes.
    int setUpCopy(Stream& st) {
        const AVCodecParameters* p = st.ist->codecpar;
        const bool lengthPrefixed = p->extradata_size > 0 && p->extradata[0] == 1;
        const std::string muxer = m_format->muxer;
        if (!lengthPrefixed || (muxer != "avi" && muxer != "mpeg" && muxer != "asf")) return 0;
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
        AVFormatContext* oc = nullptr;
        int r = avformat_alloc_output_context2(&oc, m_oformat, nullptr, m_out->TempPath().c_str());
        if (r < 0 || !oc)
            return fail(kEncodeFailed, lines({"The output cannot be set up.", av::ErrorText(r)}));
        m_oc.reset(oc);
        oc->interrupt_callback.callback = av::InterruptOnFlag;
        oc->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(&m_abort);
        // Open the file first: a folder that cannot be written fails before any heavy work.
        r = avio_open2(&oc->pb, av::FileUrl(m_out->TempPath()).c_str(), AVIO_FLAG_WRITE,
                       &oc->interrupt_callback, nullptr);
        if (r < 0) {
            if (aborted()) return false;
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
            st->ost = avformat_new_stream(oc, nullptr);
            if (!st->ost) return fail(kEncodeFailed, "Out of memory.");
            if (st->copy) {
                r = setUpCopy(*st);
                if (r >= 0)
                    r = avcodec_parameters_copy(st->ost->codecpar,
                                                st->bsf ? st->bsf->par_out : st->ist->codecpar);
                st->ost->codecpar->codec_tag = 0;         // the container's own tag for the codec
                av::CopyStreamSideData(st->ist, st->ost); // a phone's rotation stays with the copy
                st->ost->time_base = st->ist->time_base;
                st->ost->sample_aspect_ratio = st->ist->sample_aspect_ratio;
                st->ost->avg_frame_rate = st->ist->avg_frame_rate;
                st->ost->r_frame_rate = st->ist->r_frame_rate;
            } else {
                r = avcodec_parameters_from_context(st->ost->codecpar, st->enc.get());
                av::CopyCodedSideData(st->enc.get(), st->ost);
                st->ost->time_base = st->enc->time_base;
                if (st->video) {
                    st->ost->sample_aspect_ratio = st->enc->sample_aspect_ratio;
                    st->ost->avg_frame_rate = st->enc->framerate;
                    st->ost->r_frame_rate = st->enc->framerate;
                }
            }
            if (r < 0)
                return fail(kEncodeFailed, lines({"The output stream cannot be set up.", av::ErrorText(r)}));
        }
        if (m_s.tagFlag) {
            auto tag = [&](const char* key, const std::string& value) {
                if (!value.empty()) av_dict_set(&oc->metadata, key, value.c_str(), 0);
            };
            tag("title", m_s.tagTitle);
            tag(av::AuthorKey(m_format->muxer), m_s.tagAuthor);
            tag("comment", m_s.tagComment);
            // Ogg keeps its comments in each stream's header.
            if (std::string(m_format->muxer) == "ogg")
                for (auto& st : m_streams)
                    av_dict_copy(&st->ost->metadata, oc->metadata, 0);
        }
        r = avformat_write_header(oc, nullptr);
        if (r < 0) {
            if (aborted()) return false;
            if (oc->pb && oc->pb->error < 0)
                return fail(kDestinationFailed,
                            destinationError("Writing the output file failed", oc->pb->error));
            return fail(kEncodeFailed,
                        lines({"The " + formatName() + " file cannot be started with these settings.",
                               av::ErrorText(r)}));
        }
        if (m_s.sizeLimitMB > 0) {
            m_budget = SizeBudget(int64_t(m_s.sizeLimitMB) * 1048576, OverheadFor(m_format->muxer));
            m_budget.SetHeaderBytes(avio_tell(oc->pb));
            if (m_budget.Projected() > m_budget.Limit())
                return fail(kSizeLimitTooSmall,
                            lines({"The size limit is too small for this format.", destinationLine()}));
        }
        m_packet = av::MakePacket();
        m_frame = av::MakeFrame();
        m_filtered = av::MakeFrame();
        m_outPacket = av::MakePacket();
        if (!m_packet || !m_frame || !m_filtered || !m_outPacket)
            return fail(kEncodeFailed, "Out of memory.");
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
            m_outSeconds = std::max(m_outSeconds,
                                    (ts + std::max<int64_t>(pkt->duration, 0)) * av_q2d(st.ost->time_base));
        const int r = av_interleaved_write_frame(m_oc.get(), pkt);
        if (r < 0) {
            if (aborted()) return false;
            if (m_oc->pb && m_oc->pb->error < 0)
                return fail(kDestinationFailed,
                            destinationError("Writing the output file failed", m_oc->pb->error));
            return fail(kEncodeFailed,
                        lines({std::string("The ") + st.kind() + " stream cannot be written into the " +
                                   formatName() + " file.",
                               av::ErrorText(r)}));
        }
        m_wroteAny = true;
        report(false);
        return true;
    }

    bool encodeFrame(Stream& st, AVFrame* frame) {
        AVCodecContext* c = st.enc.get();
        int r = avcodec_send_frame(c, frame);
        if (r < 0 && r != AVERROR_EOF)
            return fail(kEncodeFailed,
                        lines({std::string("The ") + st.kind() + " encoder \"" + st.label + "\" stopped.",
                               av::ErrorText(r)}));
        if (frame && st.video) ++m_videoFrames;
        while (!m_limitReached) {
            r = avcodec_receive_packet(c, m_outPacket.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0)
                return fail(kEncodeFailed,
                            lines({std::string("The ") + st.kind() + " encoder \"" + st.label + "\" stopped.",
                                   av::ErrorText(r)}));
            m_outPacket->stream_index = st.ost->index;
            av_packet_rescale_ts(m_outPacket.get(), c->time_base, st.ost->time_base);
            if (!writePacket(st, m_outPacket.get())) return false;
        }
        return true;
    }

    bool pullFiltered(Stream& st) {
        const AVRational sinkTb = av_buffersink_get_time_base(st.sink);
        while (!m_limitReached && !aborted()) {
            int r = av_buffersink_get_frame(st.sink, m_filtered.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0)
                return fail(kEncodeFailed,
                            lines({std::string("The ") + st.kind() + " filters stopped.", av::ErrorText(r)}));
            AVFrame* f = m_filtered.get();
            if (f->pts != AV_NOPTS_VALUE) f->pts = av_rescale_q(f->pts, sinkTb, st.enc->time_base);
            if (st.video) f->pict_type = AV_PICTURE_TYPE_NONE;
            const bool ok = encodeFrame(st, f);
            av_frame_unref(f);
            if (!ok) return false;
        }
        return true;
    }

    bool filterFrame(Stream& st, AVFrame* frame) {
        if (st.ended) {
            av_frame_unref(frame);
            return true;
        }
        const AVRational tb = st.ist->time_base;
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = st.nextPts != AV_NOPTS_VALUE ? st.nextPts : av_rescale_q(0, AV_TIME_BASE_Q, tb);
        frame->pts = pts;
        if (st.video) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
            int64_t d = frame->duration;
#else
            int64_t d = frame->pkt_duration;
#endif
            if (d <= 0 && st.dec->framerate.num > 0) d = av_rescale_q(1, av_inv_q(st.dec->framerate), tb);
            st.nextPts = pts + std::max<int64_t>(d, 1);
        } else {
            st.nextPts = pts + av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, tb);
        }
        if (m_t1 != kNoEnd && pts * av_q2d(tb) >= m_t1) {
            st.ended = true;
            av_frame_unref(frame);
            return true;
        }
        const int r = av_buffersrc_add_frame_flags(st.src, frame, 0);
        av_frame_unref(frame);
        if (r < 0)
            return fail(kEncodeFailed, lines({std::string("The ") + st.kind() + " filters refused a frame.",
                                              av::ErrorText(r)}));
        return pullFiltered(st);
    }

    bool receiveFrames(Stream& st) {
        while (!m_limitReached && !aborted()) {
            const int r = avcodec_receive_frame(st.dec.get(), m_frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return true; // a damaged frame: the decoder goes on with the next packet
            ++st.framesDecoded;
            if (!filterFrame(st, m_frame.get())) return false;
        }
        return true;
    }

    bool copyPacket(Stream& st, AVPacket* pkt) {
        const AVRational tb = st.ist->time_base;
        const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
        if (!st.started && m_s.startSeconds > 0) {
            // A copied picture can only start at a key frame; copied sound starts at the range.
            if (st.video && !(pkt->flags & AV_PKT_FLAG_KEY)) return true;
            if (!st.video && pkt->pts != AV_NOPTS_VALUE && (pkt->pts + pkt->duration) * av_q2d(tb) <= m_t0)
                return true;
            st.started = true;
        }
        if (m_t1 != kNoEnd && ts != AV_NOPTS_VALUE && ts * av_q2d(tb) >= m_t1) {
            st.ended = true;
            return true;
        }
        const int64_t offset = av_rescale_q(std::llround(m_t0 * AV_TIME_BASE), AV_TIME_BASE_Q, tb);
        if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= offset;
        if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= offset;
        av_packet_rescale_ts(pkt, tb, st.ost->time_base);
        pkt->stream_index = st.ost->index;
        pkt->pos = -1;
        ++st.packetsIn;
        if (!st.bsf) return writePacket(st, pkt);
        // The filter keeps the time base; the packet is already in the output's.
        int r = av_bsf_send_packet(st.bsf.get(), pkt);
        while (r >= 0 && !m_limitReached) {
            r = av_bsf_receive_packet(st.bsf.get(), m_outPacket.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r >= 0 && !writePacket(st, m_outPacket.get())) return false;
        }
        if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF)
            return fail(kEncodeFailed,
                        lines({"The copied video cannot be rewritten for the container.", av::ErrorText(r)}));
        return true;
    }

    bool hasAc3() const {
        for (const auto& st : m_streams)
            if (!st->video && st->ost && st->ost->codecpar->codec_id == AV_CODEC_ID_AC3) return true;
        return false;
    }

    // How far into the source reading has come, by the packets' own times.
    void noteReached(const AVPacket* pkt) {
        const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (ts == AV_NOPTS_VALUE || pkt->stream_index >= int(m_in->nb_streams)) return;
        const AVRational tb = m_in->streams[pkt->stream_index]->time_base;
        m_reached =
            std::max(m_reached, (ts + std::max<int64_t>(pkt->duration, 0)) * av_q2d(tb) - m_startTime);
    }

    // A source that ends well before the duration its header states (a download cut short,
    // a copy that stopped) gives a shorter output; the user is told so, and the output stays.
    void reportEarlyEnd() {
        const AVFormatContext* ic = m_in.get();
        if (!m_readToEnd || m_reached <= 0 || m_sourceDuration <= 0 ||
            ic->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) // a guess, not a statement
            return;
        const double expected =
            m_t1 != kNoEnd ? std::min(m_t1 - m_startTime, m_sourceDuration) : m_sourceDuration;
        if (m_reached >= expected - kEarlyEndTolerance) return;
        if (m_events.error)
            m_events.error(kSourceEndedEarly,
                           lines({"The source ended early, at " + clockText(int64_t(std::floor(m_reached))) +
                                      " of " + clockText(std::llround(m_sourceDuration)) + ".",
                                  sourceLine()}));
    }

    bool allEnded() const {
        for (const auto& st : m_streams)
            if (!st->ended) return false;
        return true;
    }

    bool pump() {
        AVFormatContext* ic = m_in.get();
        AVPacket* pkt = m_packet.get();
        while (!aborted() && !m_limitReached && !allEnded()) {
            const int r = av_read_frame(ic, pkt);
            if (r == AVERROR(EAGAIN)) continue;
            if (r < 0) {
                if (aborted()) return false;
                if (r != AVERROR_EOF && ic->pb && ic->pb->error < 0)
                    return fail(kDecodeFailed, lines({"Reading the source failed part-way.", sourceLine(),
                                                      av::ErrorText(r)}));
                m_readToEnd = true;
                break; // the end, or damaged data at the end: keep what was read, as players do
            }
            noteReached(pkt);
            auto it = m_byInput.find(pkt->stream_index);
            Stream* st = it != m_byInput.end() ? it->second : nullptr;
            bool ok = true;
            if (st && !st->ended) {
                if (st->copy) {
                    ok = copyPacket(*st, pkt);
                } else {
                    ++st->packetsIn;
                    avcodec_send_packet(st->dec.get(), pkt); // a damaged packet is passed over
                    ok = receiveFrames(*st);
                }
            }
            av_packet_unref(pkt);
            if (!ok) return false;
        }
        return !aborted();
    }

    bool drain() {
        for (auto& st : m_streams) {
            if (st->copy) continue;
            if (!st->ended) {
                avcodec_send_packet(st->dec.get(), nullptr);
                if (!receiveFrames(*st)) return false;
            }
            if (m_limitReached || aborted()) break;
            int r = av_buffersrc_add_frame_flags(st->src, nullptr, 0);
            if (r < 0)
                return fail(kEncodeFailed, lines({std::string("The ") + st->kind() + " filters stopped.",
                                                  av::ErrorText(r)}));
            if (!pullFiltered(*st)) return false;
            if (m_limitReached || aborted()) break;
            if (!encodeFrame(*st, nullptr)) return false;
            if (m_limitReached || aborted()) break;
        }
        return !aborted();
    }

    bool checkDecoded() {
        for (const auto& st : m_streams)
            if (!st->copy && st->packetsIn > 0 && st->framesDecoded == 0)
                return fail(kDecodeFailed, lines({std::string("The ") + st->kind() +
                                                      " stream of the source cannot be decoded.",
                                                  sourceLine()}));
        if (!m_wroteAny) {
            if (m_limitReached)
                return fail(kSizeLimitTooSmall,
                            lines({"The size limit is too small for this format.", destinationLine()}));
            return fail(
                kDecodeFailed,
                lines({"Nothing could be read from the source in the range to convert.", sourceLine()}));
        }
        return true;
    }

    bool finish() {
        AVFormatContext* oc = m_oc.get();
        int r = av_write_trailer(oc);
        if (oc->pb && oc->pb->error < 0) r = oc->pb->error; // the system's reason, when it gave one
        const int closed = avio_closep(&oc->pb);
        if (aborted()) return false;
        if (r < 0 || closed < 0)
            return fail(kDestinationFailed,
                        destinationError("Writing the output file failed", r < 0 ? r : closed));
        if (std::string(m_format->muxer) == "mpeg" && hasAc3()) {
            std::string why;
            if (DropMisleadingAc3Timestamps(m_out->TempPath(), &why) < 0)
                return fail(kDestinationFailed,
                            lines({"Writing the output file failed: " + why + ".", destinationLine()}));
        }
        if (m_budget.Active()) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(m_out->TempPath(), ec);
            if (!ec && int64_t(size) > m_budget.Limit())
                return fail(kSizeLimitTooSmall,
                            lines({"The output came out larger than the size limit.", destinationLine()}));
        }
        std::string why;
        if (!m_out->Commit(&why)) {
            if (m_out->Taken() && m_events.destinationTaken && !aborted()) {
                m_events.destinationTaken();
                m_failed = true;
                return false;
            }
            return fail(kDestinationFailed,
                        lines({"The output file cannot be put in place.", destinationLine(), why}));
        }
        return true;
    }

    const ConvertSettings& m_s;
    const ConvertEvents& m_events;
    const std::atomic<bool>& m_abort;
    const Clock::time_point m_started;
    Clock::time_point m_lastProgress{};

    const OutputFormatEntry* m_format = nullptr;
    const AVOutputFormat* m_oformat = nullptr;
    av::InputPtr m_in;
    std::unique_ptr<OutputFile> m_out; // declared before m_oc: the file is closed before it is removed
    OutputPtr m_oc;
    std::vector<std::unique_ptr<Stream>> m_streams;
    std::map<int, Stream*> m_byInput;
    av::PacketPtr m_packet, m_outPacket;
    av::FramePtr m_frame, m_filtered;
    SizeBudget m_budget;

    double m_startTime = 0;
    double m_t0 = 0;
    double m_t1 = kNoEnd;
    double m_rangeSeconds = 0;
    double m_sourceDuration = 0; // as the source's header states it
    double m_reached = 0;        // seconds into the source that reading reached
    bool m_readToEnd = false;    // reading stopped at the end of the data, not at the range's end
    double m_outSeconds = 0;
    int64_t m_videoFrames = 0;
    bool m_failed = false;
    bool m_limitReached = false;
    bool m_wroteAny = false;
    std::set<std::string> m_warned;
};

} // namespace

bool Transcode(const ConvertSettings& settings, const ConvertEvents& events, const std::atomic<bool>& abort) {
    av::InitLibav();
    Transcoder t(settings, events, abort);
    return t.Run();
}

} // namespace rb::media
