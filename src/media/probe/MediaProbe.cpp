/*
 * Probes a media file for the information panel by opening it, choosing the main video and audio
 * stream, decoding a first frame of each to prove they decode, and turning codec parameters into
 * short texts. ProbeMedia drives this for one file, and sends effects scripts to probeScript,
 * which reports what the script reader produces. ProbeJoined probes every item of a join list
 * through ProbeMedia and adds up their lengths and sizes. It takes the picture and sound fields
 * from the first item that has each. Every probe can be stopped through the shared abort flag,
 * which then yields an empty, not-ok result.
 */
#include "MediaProbe.h"

#include "media/join/JoinList.h"

#include "media/av/Libav.h"
#include "media/av/StreamChoice.h"
#include "media/convert/EncoderRules.h"
#include "media/pipeline/Demuxer.h"
#include "media/script/ScriptPlan.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace rb::media {

namespace {

// Width over height after the pixel shape and the display matrix: 720x576 with a sample aspect of
// 16/15 gives 1.25 * 1.0667 = 1.333, and a quarter turn makes it 0.75. Returns 0 when either size
// is unknown.
double displayShape(AVFormatContext* ic, AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    if (par->width <= 0 || par->height <= 0) return 0;
    double shape = double(par->width) / par->height;
    const AVRational sar = av_guess_sample_aspect_ratio(ic, st, nullptr);
    if (sar.num > 0 && sar.den > 0) shape *= av_q2d(sar);
    bool quarterTurn = false;
    (void)av::OrientationFilters(av::DisplayMatrix(st), &quarterTurn);
    return quarterTurn ? 1 / shape : shape;
}

std::string kbps(int64_t bitsPerSecond) {
    if (bitsPerSecond <= 0) return {};
    // Rounds to the nearest thousand: 128499 gives "128 kbps", 128500 gives "129 kbps". Zero or
    // negative rates give an empty text.
    return std::to_string((bitsPerSecond + 500) / 1000) + " kbps";
}

// "25 fps", "29.97 fps": two decimals at most, without trailing zeros.
std::string fpsText(double fps) {
    if (fps <= 0) return {};
    char buf[32];
    // 25.0 prints as "25.00", loses its zeros to "25." and then its point to "25"; 29.97003 prints
    // "29.97", which is kept.
    std::snprintf(buf, sizeof buf, "%.2f", fps);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s + " fps";
}

double streamFps(const AVStream* st) {
    AVRational r = st->avg_frame_rate;
    // The average rate is preferred; the stream's base rate stands in when the average is unset or
    // invalid.
    if (r.num <= 0 || r.den <= 0) r = st->r_frame_rate;
    if (r.num <= 0 || r.den <= 0) return 0;
    return av_q2d(r);
}

double durationOf(const AVFormatContext* ic) {
    // The container's duration is used when set. Otherwise the longest stream duration, in
    // seconds, is taken, and 0 when none is known.
    if (ic->duration != AV_NOPTS_VALUE && ic->duration > 0) return ic->duration / double(AV_TIME_BASE);
    double best = 0;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            best = std::max(best, st->duration * av_q2d(st->time_base));
    }
    return best;
}

// Decodes from the start until each of the given streams gave a frame, or a bounded amount of
// the file was read. Returns, per stream index, whether it decoded.
std::map<int, bool> decodeFirstFrames(AVFormatContext* ic, std::initializer_list<int> streams) {
    std::map<int, av::CodecPtr> decoders;
    std::map<int, bool> decoded;
    for (int index : streams) {
        if (index < 0) continue;
        // Every non-negative index gets an entry, even one whose decoder cannot be opened, so
        // callers can use at() for any stream they passed.
        decoded[index] = false;
        const AVCodecParameters* par = ic->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec) continue;
        av::CodecPtr ctx(avcodec_alloc_context3(codec));
        if (!ctx || avcodec_parameters_to_context(ctx.get(), par) < 0) continue;
        ctx->thread_count = 1; // a single frame: starting threads costs more than it saves
        ctx->pkt_timebase = ic->streams[index]->time_base;
        if (avcodec_open2(ctx.get(), codec, nullptr) < 0) continue;
        decoders[index] = std::move(ctx);
    }
    // With no decoder opened, every entry stays false and nothing is read.
    if (decoders.empty()) return decoded;

    av::PacketPtr pkt = av::MakePacket();
    av::FramePtr frame = av::MakeFrame();
    // True while some stream that has a decoder has not yet produced a frame.
    auto pending = [&] {
        for (auto& [index, ok] : decoded)
            if (!ok && decoders.count(index)) return true;
        return false;
    };
    auto drain = [&](int index) {
        AVCodecContext* dec = decoders[index].get();
        while (avcodec_receive_frame(dec, frame.get()) >= 0) {
            decoded[index] = true;
            // Only the fact that a frame came out matters, so each frame is released at once.
            av_frame_unref(frame.get());
        }
    };
    int packets = 0;
    // At most 600 packets are read, so a stream that never decodes cannot make the probe read the
    // whole file.
    while (pending() && packets < 600) {
        const int r = av_read_frame(ic, pkt.get());
        if (r < 0) break;
        ++packets;
        const int index = pkt->stream_index;
        // Packets of other streams, or of a stream that already decoded, are skipped.
        if (decoders.count(index) && !decoded[index]) {
            avcodec_send_packet(decoders[index].get(), pkt.get()); // a damaged packet may still leave frames
            drain(index);
        }
        av_packet_unref(pkt.get());
    }
    // Short files: what the decoders still hold counts too.
    for (auto& [index, dec] : decoders) {
        if (decoded[index]) continue;
        // A null packet tells the decoder to flush, so frames it held back for a file shorter than
        // its delay still count.
        avcodec_send_packet(dec.get(), nullptr);
        drain(index);
    }
    return decoded;
}

// An effects script: what its result is, as the script reader makes it. A script that cannot
// be read says which line and why.
ProbeResult probeScript(const std::string& path, ProbeResult r, const std::atomic<bool>* abort) {
    Demuxer in;
    const int err = in.Open(path, abort);
    if (err < 0) {
        // The demuxer's own message, such as a script's line and reason, is preferred to libav's
        // error text.
        r.errorText =
            !in.SourceError().empty() ? in.SourceError() : "The file cannot be opened: " + av::ErrorText(err);
        return r;
    }
    const AVFormatContext* ic = in.Context();
    r.ok = true;
    r.formatName = "avs";
    r.durationSeconds = in.DurationSeconds();
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            r.hasVideo = true;
            r.videoCodec = "AVS script";
            r.width = par->width;
            r.height = par->height;
            r.videoResolution = std::to_string(par->width) + "x" + std::to_string(par->height);
            r.fps = streamFps(st);
            r.videoFps = fpsText(r.fps);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            r.hasAudio = true;
            r.audioCodec = "AVS script";
            r.sampleRate = par->sample_rate;
            r.audioSample = std::to_string(par->sample_rate) + " Hz";
            // Every video and audio stream of the script is visited, so when a script has several
            // of one kind, the last one's fields are kept.
            r.audioChannels = par->ch_layout.nb_channels;
        }
    }
    return r;
}

} // namespace

std::string ReadableCodecName(const std::string& name) {
    static const std::map<std::string, std::string> names = {
        {"mpeg4", "MPEG-4 part 2"},
        {"h264", "H.264"},
        {"hevc", "H.265"},
        {"mpeg1video", "MPEG-1"},
        {"mpeg2video", "MPEG-2"},
        {"h263", "H.263"},
        {"h263p", "H.263+"},
        {"h261", "H.261"},
        {"flv1", "Flash Video"},
        {"svq1", "Sorenson Video 1"},
        {"svq3", "Sorenson Video 3"},
        {"msmpeg4v1", "Microsoft MPEG-4 v1"},
        {"msmpeg4v2", "Microsoft MPEG-4 v2"},
        {"msmpeg4v3", "Microsoft MPEG-4 v3"},
        {"wmv1", "Windows Media Video v1"},
        {"wmv2", "Windows Media Video v2"},
        {"wmv3", "Windows Media Video 9"},
        {"vc1", "VC-1"},
        {"theora", "Theora"},
        {"snow", "Snow"},
        {"vp6f", "VP6"},
        {"vp8", "VP8"},
        {"vp9", "VP9"},
        {"av1", "AV1"},
        {"mjpeg", "Motion JPEG"},
        {"dvvideo", "DV"},
        {"rawvideo", "Raw video"},
        {"png", "PNG"},
        {"gif", "GIF"},
        {"mp3", "MP3"},
        {"mp2", "MP2"},
        {"mp1", "MP1"},
        {"aac", "AAC"},
        {"ac3", "AC3"},
        {"eac3", "E-AC3"},
        {"dts", "DTS"},
        {"vorbis", "Vorbis"},
        {"opus", "Opus"},
        {"flac", "FLAC"},
        {"alac", "ALAC"},
        {"wmav1", "Windows Media Audio v1"},
        {"wmav2", "Windows Media Audio v2"},
        {"wmapro", "Windows Media Audio Pro"},
        {"amr_nb", "AMR-NB"},
        {"amr_wb", "AMR-WB"},
        {"speex", "Speex"},
        {"pcm_alaw", "PCM A-law"},
        {"pcm_mulaw", "PCM mu-law"},
        {"pcm_s8", "PCM signed 8-bit"},
        {"pcm_u8", "PCM unsigned 8-bit"},
        {"pcm_s16le", "PCM signed 16-bit LE"},
        {"pcm_s16be", "PCM signed 16-bit BE"},
        {"pcm_u16le", "PCM unsigned 16-bit LE"},
        {"pcm_u16be", "PCM unsigned 16-bit BE"},
        {"pcm_s24le", "PCM signed 24-bit LE"},
        {"pcm_s24be", "PCM signed 24-bit BE"},
        {"pcm_s32le", "PCM signed 32-bit LE"},
        {"pcm_f32le", "PCM float 32-bit LE"},
    };
    // The table's names take precedence; any other name falls back to libavcodec's descriptor, and
    // an unknown name comes back unchanged.
    if (auto it = names.find(name); it != names.end()) return it->second;
    // Otherwise libavcodec's long name up to its first alternative ("X / Y") or remark.
    const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(name.c_str());
    if (!d || !d->long_name) return name;
    std::string s = d->long_name;
    for (const char* cut : {" / ", " ("})
        if (auto p = s.find(cut); p != std::string::npos && p > 0) s.resize(p);
    return s;
}

ProbeResult ProbeMedia(const std::string& path, const std::atomic<bool>* abort) {
    av::InitLibav();
    ProbeResult r;
    // Replaces whatever was gathered with a fresh result, so a stopped probe never reports partial
    // fields.
    const auto stopped = [&] {
        if (!abort || !abort->load()) return false;
        r = ProbeResult{};
        r.errorText = "Opening the file was stopped.";
        return true;
    };
    std::error_code ec;
    // The error_code form of file_size does not throw; a missing or unreadable file yields its
    // message instead.
    r.fileSize = static_cast<int64_t>(std::filesystem::file_size(path, ec));
    if (ec) {
        r.fileSize = 0;
        r.errorText = "The file cannot be read: " + ec.message();
        return r;
    }
    if (r.fileSize == 0) {
        r.errorText = "The file is empty.";
        return r;
    }
    if (script::IsEffectsScript(path)) {
        r = probeScript(path, std::move(r), abort);
        if (stopped()) return r;
        return r;
    }
    int err = 0;
    av::InputPtr input = av::OpenInput(path, abort, &err);
    if (stopped()) return r;
    if (!input) {
        r.errorText = "The file cannot be opened: " + av::ErrorText(err);
        return r;
    }
    AVFormatContext* ic = input.get();
    r.formatName = ic->iformat ? ic->iformat->name : "";

    // A missing stream gives a negative index, which decodeFirstFrames skips.
    int v = av::MainStream(ic, AVMEDIA_TYPE_VIDEO);
    int a = av::MainStream(ic, AVMEDIA_TYPE_AUDIO);
    const auto decoded = decodeFirstFrames(ic, {v, a});
    if (stopped()) return r;
    // A chosen stream that did not decode is treated as absent; the file is ok when either one
    // decodes.
    if (v >= 0 && !decoded.at(v)) v = -1;
    if (a >= 0 && !decoded.at(a)) a = -1;
    if (v < 0 && a < 0) {
        r.errorText = "No stream of the file can be decoded.";
        return r;
    }
    r.ok = true;
    r.durationSeconds = durationOf(ic);

    int64_t audioBits = 0;
    if (a >= 0) {
        const AVCodecParameters* par = ic->streams[a]->codecpar;
        r.hasAudio = true;
        r.audioCodec = ReadableCodecName(avcodec_get_name(par->codec_id));
        r.sampleRate = par->sample_rate;
        r.audioSample = std::to_string(par->sample_rate) + " Hz";
        r.audioChannels = par->ch_layout.nb_channels;
        audioBits = par->bit_rate;
        if (audioBits <= 0) {
            const int bps = av_get_bits_per_sample(par->codec_id);
            // Codecs with a fixed sample size, such as PCM, have no stored rate: 16-bit stereo at
            // 44100 Hz gives 16 * 44100 * 2 = 1411200, shown as "1411 kbps".
            if (bps > 0) audioBits = int64_t(bps) * par->sample_rate * par->ch_layout.nb_channels;
        }
        r.audioBitsPerSecond = audioBits;
        r.audioBitrate = kbps(audioBits);
    }
    if (v >= 0) {
        AVStream* st = ic->streams[v];
        const AVCodecParameters* par = st->codecpar;
        r.hasVideo = true;
        r.videoCodec = ReadableCodecName(avcodec_get_name(par->codec_id));
        r.width = par->width;
        r.height = par->height;
        r.displayShape = displayShape(ic, st);
        r.videoResolution = std::to_string(par->width) + "x" + std::to_string(par->height);
        r.fps = streamFps(st);
        r.videoFps = fpsText(r.fps);
        int64_t bits = par->bit_rate;
        if (bits <= 0 && ic->bit_rate > 0)
            bits = ic->bit_rate - audioBits; // containers that keep none per stream
        // As a last estimate, the file's average rate minus the sound: 10,000,000 bytes over 100 s
        // is 800,000 bps, less 128,000 for audio, giving 672,000.
        if (bits <= 0 && r.durationSeconds > 0)
            bits = static_cast<int64_t>(r.fileSize * 8 / r.durationSeconds) - audioBits;
        // A subtraction that goes below zero is shown as 0 rather than as a negative rate.
        r.videoBitsPerSecond = std::max<int64_t>(bits, 0);
        r.videoBitrate = kbps(r.videoBitsPerSecond);
    }
    return r;
}

namespace {

// The picture's and the sound's fields of one probe, given to another.
void takeVideo(ProbeResult& to, const ProbeResult& from) {
    to.hasVideo = true;
    to.videoCodec = from.videoCodec;
    to.videoResolution = from.videoResolution;
    to.videoFps = from.videoFps;
    to.videoBitrate = from.videoBitrate;
    to.width = from.width;
    to.height = from.height;
    to.displayShape = from.displayShape;
    to.fps = from.fps;
    to.videoBitsPerSecond = from.videoBitsPerSecond;
}

void takeSound(ProbeResult& to, const ProbeResult& from) {
    to.hasAudio = true;
    to.audioCodec = from.audioCodec;
    to.audioSample = from.audioSample;
    to.audioBitrate = from.audioBitrate;
    to.audioChannels = from.audioChannels;
    to.sampleRate = from.sampleRate;
    to.audioBitsPerSecond = from.audioBitsPerSecond;
}

} // namespace

ProbeResult ProbeJoined(const std::string& joinList, const std::atomic<bool>* abort) {
    ProbeResult joined;
    std::vector<JoinEntry> entries;
    std::string why;
    if (!ReadJoinList(joinList, &entries, &why)) {
        joined.errorText = "The joined items cannot be read: " + why;
        return joined;
    }
    joined.formatName = "join";
    for (size_t i = 0; i < entries.size(); ++i) {
        const JoinEntry& e = entries[i];
        // Each item gets a full probe, including its first-frame decode; the first failure ends
        // the whole join with that item's 1-based number and reason.
        ProbeResult r = ProbeMedia(e.path, abort);
        if (!r.ok) {
            joined = ProbeResult();
            joined.errorText =
                "Item " + std::to_string(i + 1) + " of the join: " + e.path + "\n" + r.errorText;
            return joined;
        }
        const double length =
            e.lengthSeconds > 0 ? e.lengthSeconds : std::max(0.0, r.durationSeconds - e.startSeconds);
        joined.durationSeconds += length;
        joined.fileSize += r.fileSize;
        // Only the first item with pictures, and the first with sound, supplies those fields;
        // later items do not change them.
        if (r.hasVideo && !joined.hasVideo) takeVideo(joined, r);
        if (r.hasAudio && !joined.hasAudio) takeSound(joined, r);
    }
    joined.ok = true;
    return joined;
}

} // namespace rb::media
