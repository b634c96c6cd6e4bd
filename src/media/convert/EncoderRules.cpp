/*
 * Holds the rules about what containers and encoders accept, and turns a wanted picture size,
 * frame rate, pixel format, sample rate, channel layout or sample format into the nearest one an
 * encoder can take. The functions keep no changing state and stand alone; they share only the
 * small helpers at the top, and NearestPcmFor asks ContainerTakes. Those with a note pointer fill
 * it only when the value they return differs from the one asked for. It also derives default
 * bitrates, an MPEG-4 Simple Profile level, letterbox sizes, orientation filters and audio
 * bitrates to retry.
 */
#include "EncoderRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace rb::media::av {

namespace {

// Null formats or codecs match no name, so callers may pass either without checking.
bool named(const AVOutputFormat* f, const char* name) {
    return f && std::strcmp(f->name, name) == 0;
}
bool named(const AVCodec* c, const char* name) {
    return c && std::strcmp(c->name, name) == 0;
}

std::string sizeText(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// Three significant digits: 25/2 shows as 12.5 and 30000/1001 as 30.
std::string rateText(AVRational r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", av_q2d(r));
    return buf;
}

// Rounds down to even, at least 2: 721 gives 720, 1 gives 2.
int even(int v) {
    return std::max(2, v & ~1);
}
// Rounds to the nearest multiple of 4, halves upward, at least 4: 718 gives 720, 717 gives 716.
int multipleOf4(int v) {
    return std::max(4, (v + 2) & ~3);
}

// Stereo-or-mono containers and encoders.
bool atMostTwoChannels(const AVCodec* c, const AVOutputFormat* f) {
    return named(f, "flv") || named(f, "swf") || named(c, "wmav1") || named(c, "wmav2") || named(c, "mp2") ||
           named(c, "libmp3lame") || named(c, "libshine") || named(c, "libtwolame");
}

} // namespace

// The muxers in the table take only the codecs listed for them, whatever libavformat reports; any
// other muxer is asked through avformat_query_codec, whose answer must be exactly 1, so an unknown
// answer counts as no.
bool ContainerTakes(const AVOutputFormat* f, AVCodecID id) {
    struct Only {
        const char* muxer;
        std::vector<AVCodecID> codecs;
    };
    static const Only only[] = {
        {"mpeg",
         {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG4, AV_CODEC_ID_H264,
          AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3, AV_CODEC_ID_AC3, AV_CODEC_ID_DTS,
          AV_CODEC_ID_PCM_DVD}},
        {"ogg",
         {AV_CODEC_ID_THEORA, AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS, AV_CODEC_ID_FLAC, AV_CODEC_ID_SPEEX,
          AV_CODEC_ID_VP8}},
        {"swf", {AV_CODEC_ID_FLV1, AV_CODEC_ID_MJPEG, AV_CODEC_ID_VP6F, AV_CODEC_ID_MP3}},
        {"mp3", {AV_CODEC_ID_MP3}},
        {"adts", {AV_CODEC_ID_AAC}},
        {"ac3", {AV_CODEC_ID_AC3}},
        {"mp2", {AV_CODEC_ID_MP2, AV_CODEC_ID_MP1}},
    };
    for (const Only& o : only)
        if (named(f, o.muxer)) return std::find(o.codecs.begin(), o.codecs.end(), id) != o.codecs.end();
    return avformat_query_codec(f, id, FF_COMPLIANCE_NORMAL) == 1;
}

// The metadata key the author is written under: author for asf, 3gp and 3g2, artist for any other
// muxer.
const char* AuthorKey(const std::string& muxer) {
    return muxer == "asf" || muxer == "3gp" || muxer == "3g2" ? "author" : "artist";
}

// The area's shown shape is areaWidth times sar over areaHeight. Example: a 720x576 area with sar
// 16/15 shows 4:3; a 16:9 picture is wider, so its height is 720 x 16/15 / (16/9) = 432, giving
// 720x432 with bars above and below.
PictureFit FitPicture(int areaWidth, int areaHeight, AVRational frameSar, AVRational pictureDar) {
    PictureFit fit{areaWidth, areaHeight};
    if (frameSar.num <= 0 || frameSar.den <= 0) frameSar = {1, 1};
    // With no picture shape or an empty area, the picture fills the whole area.
    if (pictureDar.num <= 0 || pictureDar.den <= 0 || areaWidth <= 0 || areaHeight <= 0) return fit;
    const double sar = av_q2d(frameSar), dar = av_q2d(pictureDar);
    auto evenRound = [](double v) { return std::max(2, int(std::lround(v / 2)) * 2); };
    // Bars within 1% of the side, or 2 pixels, are dropped: a 1072 height in a 1080 area becomes
    // 1080.
    auto nearlyAll = [](int part, int whole) { return whole - part <= std::max(2, whole / 100); };
    if (dar >= areaWidth * sar / areaHeight) { // wider than the area: bars above and below
        fit.height = std::min(areaHeight, evenRound(areaWidth * sar / dar));
        if (nearlyAll(fit.height, areaHeight)) fit.height = areaHeight;
    } else { // narrower: bars left and right
        fit.width = std::min(areaWidth, evenRound(areaHeight * dar / sar));
        if (nearlyAll(fit.width, areaWidth)) fit.width = areaWidth;
    }
    return fit;
}

// quarterTurn, when given, tells the caller whether the filters turn the picture by a quarter, so
// that width and height trade places; a null matrix gives no filters.
std::vector<FilterStep> OrientationFilters(const int32_t* m, bool* quarterTurn) {
    if (quarterTurn) *quarterTurn = false;
    if (!m) return {};
    auto transpose = [](const char* dir) {
        return std::vector<FilterStep>{FilterStep("transpose").Arg("dir", dir)};
    };
    // The matrix turns counter-clockwise; the picture is turned back the other way. A
    // mirrored matrix (negative determinant) adds a flip.
    double theta = -std::round(av_display_rotation_get(m));
    // Brings the angle into 0..359, so that -90 becomes 270; a one-degree tolerance then picks out
    // the quarter and half turns.
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    if (std::fabs(theta - 90) < 1) {
        if (quarterTurn) *quarterTurn = true;
        return transpose(m[3] > 0 ? "cclock_flip" : "clock");
    }
    if (std::fabs(theta - 270) < 1) {
        if (quarterTurn) *quarterTurn = true;
        return transpose(m[3] < 0 ? "clock_flip" : "cclock");
    }
    // A half turn is made of flips on each axis whose diagonal entry is negative; both negative
    // gives both flips.
    if (std::fabs(theta - 180) < 1) {
        std::vector<FilterStep> f;
        if (m[0] < 0) f.emplace_back("hflip");
        if (m[4] < 0) f.emplace_back("vflip");
        return f;
    }
    // No turn but a negative m[4]: a vertical flip alone.
    if (std::fabs(theta) < 1 && m[4] < 0) return {FilterStep("vflip")};
    return {}; // upright, or an angle between the quarter turns, which players rarely honour
}

// Returns the first level whose picture size, macroblock rate, peak bitrate and buffer all fit.
// Example: 640x480 at 25 fps is 40x30 = 1200 macroblocks and 30000 a second, so within 4 Mbit/s it
// is level 4; levels 1 to 3 allow 396 macroblocks at most.
int Mpeg4SimpleLevel(int width, int height, AVRational fps, int64_t peakBitrate, int64_t bufferBits) {
    struct Level {
        int code;
        int macroblocks, macroblocksPerSecond;
        int64_t bitrate, buffer;
    };
    // ISO/IEC 14496-2 Annex N: the picture in macroblocks, the rate in macroblocks a second,
    // the bitrate, and the rate buffer in units of 16384 bits.
    static const Level levels[] = {
        {1, 99, 1485, 64000, 10 * 16384},       {2, 396, 5940, 128000, 40 * 16384},
        {3, 396, 11880, 384000, 40 * 16384},    {4, 1200, 36000, 4000000, 80 * 16384},
        {5, 1620, 40500, 8000000, 112 * 16384}, {6, 3600, 108000, 12000000, 248 * 16384},
    };
    const int64_t mbs = int64_t((width + 15) / 16) * ((height + 15) / 16);
    const double rate = fps.num > 0 && fps.den > 0 ? av_q2d(fps) : 25;
    for (const Level& l : levels)
        if (mbs <= l.macroblocks && mbs * rate <= l.macroblocksPerSecond + 0.5 && peakBitrate <= l.bitrate &&
            bufferBits <= l.buffer)
            return l.code;
    return levels[std::size(levels) - 1].code; // beyond Simple Profile: the highest level
}

FrameSize AdaptFrameSize(const AVCodec* enc, FrameSize s, std::string* note) {
    const FrameSize wanted = s;
    if (named(enc, "h263")) {
        // Baseline H.263 knows five picture sizes only; take the nearest by area.
        static const int sizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
        // Nearness is the ratio of areas, not their difference: 640x480 gives 704x576 (1.32 times
        // the area) rather than 352x288 (0.33 times).
        const double area = double(s.width) * s.height;
        int best = 0;
        for (int i = 1; i < 5; ++i)
            if (std::fabs(std::log(double(sizes[i][0]) * sizes[i][1] / area)) <
                std::fabs(std::log(double(sizes[best][0]) * sizes[best][1] / area)))
                best = i;
        s.width = sizes[best][0];
        s.height = sizes[best][1];
    } else {
        const bool byFour = named(enc, "h263p") || named(enc, "svq1");
        int maxW = 0, maxH = 0;
        if (named(enc, "h263p")) maxW = 2048, maxH = 1152;
        if (named(enc, "mpeg1video") || named(enc, "mpeg2video")) maxW = maxH = 4095;
        if (named(enc, "svq1")) maxW = maxH = 4092;
        if (maxW && (s.width > maxW || s.height > maxH)) {
            // One factor for both sides keeps the shape: 4096x2160 for mpeg2video scales by
            // 4095/4096 to 4095x2159, and even then gives 4094x2158.
            const double k = std::min(double(maxW) / s.width, double(maxH) / s.height);
            s.width = int(s.width * k);
            s.height = int(s.height * k);
        }
        s.width = byFour ? multipleOf4(s.width) : even(s.width);
        s.height = byFour ? multipleOf4(s.height) : even(s.height);
        if (maxW) {
            while (s.width > maxW)
                s.width -= byFour ? 4 : 2;
            while (s.height > maxH)
                s.height -= byFour ? 4 : 2;
        }
    }
    // An unchanged frame gives no note; only the inner picture is held within the frame and made
    // even.
    if (s.width == wanted.width && s.height == wanted.height) {
        s.innerWidth = even(std::min(s.innerWidth, s.width));
        s.innerHeight = even(std::min(s.innerHeight, s.height));
        return s;
    }
    // The picture inside keeps its share of the frame.
    if (wanted.innerWidth == wanted.width && wanted.innerHeight == wanted.height) {
        s.innerWidth = s.width;
        s.innerHeight = s.height;
    } else {
        s.innerWidth =
            even(std::min(s.width, int(std::lround(double(wanted.innerWidth) * s.width / wanted.width))));
        s.innerHeight =
            even(std::min(s.height, int(std::lround(double(wanted.innerHeight) * s.height / wanted.height))));
    }
    if (note)
        *note = "The picture size " + sizeText(wanted.width, wanted.height) + " is changed to " +
                sizeText(s.width, s.height) + ", which the " + enc->name + " encoder can take.";
    return s;
}

// For MPEG-1 and MPEG-2 every coded rate, and on MPEG-2 each scaling of it, is compared with the
// wanted rate. Example: 12.5 fps is exact on MPEG-2 as 25 x 1/2 and stays; MPEG-1 picks
// 24000/1001, 11.476 away against 11.5 for 24, and the note shows 24 fps.
AVRational AdaptFrameRate(const AVCodec* enc, AVRational rate, std::string* note) {
    AVRational r = rate;
    if (enc->id == AV_CODEC_ID_MPEG1VIDEO || enc->id == AV_CODEC_ID_MPEG2VIDEO) {
        // Eight coded rates; MPEG-2 also scales them by (n + 1) / (d + 1), n < 4, d < 32.
        static const AVRational coded[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                           {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
        const bool mpeg2 = enc->id == AV_CODEC_ID_MPEG2VIDEO;
        const double wanted = av_q2d(rate);
        double bestError = -1;
        for (const AVRational& c : coded)
            for (int n = 0; n <= (mpeg2 ? 3 : 0); ++n)
                for (int d = 0; d <= (mpeg2 ? 31 : 0); ++d) {
                    const AVRational candidate = av_mul_q(c, AVRational{n + 1, d + 1});
                    const double error = std::fabs(av_q2d(candidate) - wanted);
                    // Only an error smaller by more than 1e-9 replaces the best, so among equal
                    // candidates the first found is kept.
                    if (bestError < 0 || error < bestError - 1e-9) {
                        bestError = error;
                        r = candidate;
                    }
                }
        if (av_cmp_q(r, rate) == 0 || bestError < 1e-9) return rate;
    } else if (enc->supported_framerates) {
        // Encoders that list their rates get the nearest listed one; those without a list take any
        // rate unchanged.
        r = enc->supported_framerates[av_find_nearest_q_idx(rate, enc->supported_framerates)];
    } else {
        return rate;
    }
    if (av_cmp_q(r, rate) != 0 && note)
        *note = "The frame rate " + rateText(rate) + " fps is changed to " + rateText(r) +
                " fps, which the " + enc->name + " encoder can take.";
    return r;
}

AVPixelFormat ChoosePixelFormat(const AVCodec* enc, AVPixelFormat source, std::string* note) {
    // With no list, the source's format is kept, or yuv420p when the source's is unknown; a source
    // format the encoder lists is always kept.
    if (!enc->pix_fmts) return source == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : source;
    bool hasYuv420 = false;
    for (const AVPixelFormat* p = enc->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == source) return source;
        if (*p == AV_PIX_FMT_YUV420P) hasYuv420 = true;
    }
    // Not taken as it is: widely playable 4:2:0 when the encoder has it.
    const AVPixelFormat chosen =
        hasYuv420 ? AV_PIX_FMT_YUV420P : avcodec_find_best_pix_fmt_of_list(enc->pix_fmts, source, 0, nullptr);
    // An unknown source gets no note, as it has no name to report.
    if (note && source != AV_PIX_FMT_NONE) {
        const char* from = av_get_pix_fmt_name(source);
        const char* to = av_get_pix_fmt_name(chosen);
        *note = std::string("The pixel format ") + (from ? from : "?") + " is changed to " + (to ? to : "?") +
                ", which the " + enc->name + " encoder can take.";
    }
    return chosen;
}

// True for these MPEG-family codec ids when the encoder is one of libavcodec's own; any encoder
// whose name begins with lib gives false.
bool UsesMpegQuantiser(const AVCodec* enc) {
    switch (enc->id) {
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_H263P:
    case AV_CODEC_ID_FLV1:
    case AV_CODEC_ID_MSMPEG4V2:
    case AV_CODEC_ID_MSMPEG4V3:
    case AV_CODEC_ID_WMV1:
    case AV_CODEC_ID_WMV2:
        return std::strncmp(enc->name, "lib", 3) != 0; // libxvid keeps its own scale
    default:
        return false;
    }
}

// Pixels a second times bits per pixel, held between 200 kbit/s and 20 Mbit/s: 640x480 at 25 fps
// with MPEG-4 gives 307200 x 25 x 0.14 = 1075200.
int64_t DefaultVideoBitrate(const AVCodec* enc, int w, int h, double fps) {
    if (fps <= 0) fps = 25;
    double bitsPerPixel = 0.14;
    if (enc->id == AV_CODEC_ID_MPEG1VIDEO || enc->id == AV_CODEC_ID_MPEG2VIDEO) bitsPerPixel = 0.2;
    if (enc->id == AV_CODEC_ID_H264 || enc->id == AV_CODEC_ID_HEVC) bitsPerPixel = 0.08;
    const double bits = double(w) * h * fps * bitsPerPixel;
    return static_cast<int64_t>(std::clamp(bits, 200000.0, 20000000.0));
}

// An empty allowed list takes any rate; otherwise the nearest allowed rate wins, a tie going to
// the higher: 46000 among 44100 and 48000 gives 44100, 46050 gives 48000.
int AdaptSampleRate(const AVCodec* enc, const AVOutputFormat* f, int rate, std::string* note) {
    std::vector<int> allowed;
    if (enc->supported_samplerates)
        for (const int* r = enc->supported_samplerates; *r; ++r)
            allowed.push_back(*r);
    // Flash keeps MP3 and PCM at 44.1 kHz and its halves only.
    if ((named(f, "flv") && enc->id != AV_CODEC_ID_AAC) || named(f, "swf")) {
        std::vector<int> flash{44100, 22050, 11025};
        // When the encoder lists rates, only the Flash rates it also lists remain; if none do,
        // allowed ends up empty and the wanted rate is returned.
        if (!allowed.empty())
            flash.erase(std::remove_if(flash.begin(), flash.end(),
                                       [&](int r) {
                                           return std::find(allowed.begin(), allowed.end(), r) ==
                                                  allowed.end();
                                       }),
                        flash.end());
        allowed = flash;
    }
    if (named(enc, "wmav1") || named(enc, "wmav2")) // the WMA encoders stop at 48 kHz
        if (allowed.empty()) allowed = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
    if (allowed.empty() || std::find(allowed.begin(), allowed.end(), rate) != allowed.end()) return rate;
    int best = allowed.front();
    for (int r : allowed)
        if (std::abs(r - rate) < std::abs(best - rate) ||
            (std::abs(r - rate) == std::abs(best - rate) && r > best))
            best = r;
    if (note)
        *note = "The sample rate " + std::to_string(rate) + " Hz is changed to " + std::to_string(best) +
                " Hz, which the " + enc->name + " encoder and the " + f->name + " format can take.";
    return best;
}

// Takes a layout equal to the wanted one, else one of the same count, else the largest count
// below, else the smallest above; an empty list copies the wanted layout. Example: 5.1 on mp2,
// held to mono and stereo, gives stereo and a note of 6 changed to 2.
void AdaptChannels(const AVCodec* enc, const AVOutputFormat* f, const AVChannelLayout& wanted,
                   AVChannelLayout* layout, std::string* note) {
    const int count = wanted.nb_channels;
    std::vector<AVChannelLayout> allowed;
    if (enc->ch_layouts)
        for (const AVChannelLayout* l = enc->ch_layouts; l->nb_channels; ++l)
            allowed.push_back(*l);
    if (atMostTwoChannels(enc, f)) {
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO, stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (allowed.empty())
            allowed = {mono, stereo};
        else
            allowed.erase(std::remove_if(allowed.begin(), allowed.end(),
                                         [](const AVChannelLayout& l) { return l.nb_channels > 2; }),
                          allowed.end());
    }
    const AVChannelLayout* pick = nullptr;
    for (const AVChannelLayout& l : allowed)
        if (!av_channel_layout_compare(&l, &wanted)) pick = &l;
    if (!pick)
        for (const AVChannelLayout& l : allowed)
            if (l.nb_channels == count) {
                pick = &l;
                break;
            }
    if (allowed.empty() || pick) {
        av_channel_layout_copy(layout, pick ? pick : &wanted);
        return;
    }
    // Fewer channels first (down-mixing), else the smallest count above.
    for (const AVChannelLayout& l : allowed)
        if (l.nb_channels < count && (!pick || l.nb_channels > pick->nb_channels)) pick = &l;
    if (!pick)
        for (const AVChannelLayout& l : allowed)
            if (!pick || l.nb_channels < pick->nb_channels) pick = &l;
    av_channel_layout_copy(layout, pick);
    if (note)
        *note = "The channel count " + std::to_string(count) + " is changed to " +
                std::to_string(pick->nb_channels) + ", which the " + enc->name + " encoder and the " +
                f->name + " format can take.";
}

// A wanted format is matched by its packed form, so the encoder's planar or packed variant of it
// is taken; an encoder with no list gets the packed form. Without a wanted format or a match, the
// source's is kept when listed, else the encoder's first.
AVSampleFormat ChooseSampleFormat(const AVCodec* enc, AVSampleFormat source, AVSampleFormat wanted) {
    if (wanted != AV_SAMPLE_FMT_NONE) {
        const AVSampleFormat packed = av_get_packed_sample_fmt(wanted);
        if (!enc->sample_fmts) return packed;
        for (const AVSampleFormat* p = enc->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
            if (av_get_packed_sample_fmt(*p) == packed) return *p;
    }
    if (!enc->sample_fmts) return source;
    for (const AVSampleFormat* p = enc->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
        if (*p == source) return source;
    return enc->sample_fmts[0];
}

// The wanted rate first, then the standard rates by distance from it, equal distances keeping the
// lower first, then 0. Example: 100000 gives 100000, 96000, 112000, 80000, 128000 and so on; a
// wanted rate of 0 or less is the only entry.
std::vector<int64_t> AudioBitratesToTry(int64_t wanted) {
    std::vector<int64_t> tries{wanted};
    if (wanted <= 0) return tries;
    static const int standard[] = {8,   16,  24,  32,  40,  48,  56,  64,  80,  96,  112,
                                   128, 144, 160, 192, 224, 256, 320, 384, 448, 512, 640};
    std::vector<int64_t> others;
    for (int k : standard)
        if (int64_t(k) * 1000 != wanted) others.push_back(int64_t(k) * 1000);
    std::stable_sort(others.begin(), others.end(),
                     [&](int64_t x, int64_t y) { return std::llabs(x - wanted) < std::llabs(y - wanted); });
    tries.insert(tries.end(), others.begin(), others.end());
    tries.push_back(0);
    return tries;
}

// Counts every codec id from PCM_S16LE up to, not including, ADPCM_IMA_QT as PCM, relying on
// libavcodec numbering its PCM ids in one run before the ADPCM ones.
bool IsPcm(AVCodecID id) {
    return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

int64_t DefaultAudioBitrate(const AVCodec* enc, int channels) {
    if (IsPcm(enc->id)) return 0;
    // Examples: stereo MP2 gives 192000, 5.1 MP2 is held at 384000, stereo MP3 gives 128000; other
    // codecs get 64000 a channel.
    channels = std::max(1, channels);
    switch (enc->id) {
    case AV_CODEC_ID_MP2:
        return std::min(384000, 96000 * channels);
    case AV_CODEC_ID_AC3:
        return std::min(448000, 96000 * channels);
    case AV_CODEC_ID_MP3:
        return std::min(320000, 64000 * channels);
    default:
        return 64000LL * channels;
    }
}

// Tries the variants differing only in sign or byte order first, then four common layouts in a
// fixed order, skipping the wanted id; the first the container takes and this build encodes wins.
// Example: S16BE for a container that takes S16LE gives S16LE.
AVCodecID NearestPcmFor(const AVOutputFormat* f, AVCodecID wanted) {
    std::vector<AVCodecID> order;
    switch (wanted) {
    case AV_CODEC_ID_PCM_U16LE:
        order = {AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE};
        break;
    case AV_CODEC_ID_PCM_U16BE:
        order = {AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_S16LE};
        break;
    case AV_CODEC_ID_PCM_S16BE:
        order = {AV_CODEC_ID_PCM_S16LE};
        break;
    case AV_CODEC_ID_PCM_S16LE:
        order = {AV_CODEC_ID_PCM_S16BE};
        break;
    case AV_CODEC_ID_PCM_S8:
        order = {AV_CODEC_ID_PCM_U8};
        break;
    case AV_CODEC_ID_PCM_U8:
        order = {AV_CODEC_ID_PCM_S8};
        break;
    default:
        break;
    }
    for (AVCodecID c : {AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_U8, AV_CODEC_ID_PCM_S8})
        if (std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
    for (AVCodecID c : order)
        if (c != wanted && ContainerTakes(f, c) && avcodec_find_encoder(c)) return c;
    return AV_CODEC_ID_NONE;
}

} // namespace rb::media::av
