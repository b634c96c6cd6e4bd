/*
 * Prepares each planned stream of a conversion for the output file. Encode sends a stream to
 * setUpVideo or setUpAudio: each builds a filter graph through buildGraph (the range's cut
 * filters, then rate and format steps), reads the graph's real output back, and opens the encoder
 * with those values. AddToOutput then adds either the opened encoder to the muxer, or a copied
 * stream, with an Annex B bitstream filter from setUpCopy when the container needs one. sizeBudget
 * reads the sound stream's opened encoder from the plan, so the sound must be encoded first for
 * its share to count. Every failure returns the reporter's Fail result.
 */
#include "StreamSetup.h"

#include "ConvertErrors.h"
#include "ConvertMessages.h"
#include "ConvertReporter.h"
#include "EncoderRules.h"
#include "PictureLayout.h"
#include "SizeBudget.h"
#include "SourceRange.h"
#include "StreamPlan.h"
#include "VideoRate.h"
#include "media/av/ChannelLayout.h"
#include "media/av/Timestamps.h"
#include "media/pipeline/Demuxer.h"
#include "media/pipeline/Muxer.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace rb::media {

namespace {

// What libavcodec assumes for a picture encoder given no bitrate (its "b" option).
constexpr int64_t kEncoderDefaultBitrate = 200000;

// Maps the settings' sample format to libav's packed (interleaved) variant. Any other value gives
// AV_SAMPLE_FMT_NONE, which setUpAudio passes on as the preferred format.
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
    // The parse result is not checked, so the lookup sees whatever pairs were stored. With flags 0
    // a repeated key replaces the earlier one, so "bf=2:bf=0" yields "0". The dictionary is freed
    // before returning, so the string is copied out first.
    AVDictionary* d = nullptr;
    av_dict_parse_string(&d, options.c_str(), "=", ":", 0);
    const AVDictionaryEntry* e = av_dict_get(d, key, nullptr, 0);
    std::string value = e ? e->value : "";
    av_dict_free(&d);
    return value;
}

} // namespace

StreamSetup::StreamSetup(const ConvertSettings& settings, const AVOutputFormat* format, const Demuxer& in,
                         Muxer& out, const SourceRange& range, const StreamPlan& plan,
                         ConvertReporter& report)
    : m_s(settings), m_format(format), m_in(in), m_out(out), m_range(range), m_plan(plan), m_report(report) {}

// Video streams go to setUpVideo and all others to setUpAudio. Copied streams never reach here,
// because openOutput skips them.
bool StreamSetup::Encode(ConvertStream& st) {
    return st.video ? setUpVideo(st) : setUpAudio(st);
}

// Assigning a fresh graph discards any earlier one. The input "in" takes the decoder's current
// format, and the output "out" is marked as video or audio.
bool StreamSetup::buildGraph(ConvertStream& st, FilterChain chain) {
    st.graph = FilterGraph(m_s.threadCount);
    if (st.video)
        st.graph.AddVideoInput("in", st.dec.VideoFormat());
    else
        st.graph.AddAudioInput("in", st.dec.AudioFormat());
    st.graph.AddOutput("out", st.video);
    // The description is kept as a named object so that its text can be quoted in the failure
    // message.
    const FilterDescription description(std::move(chain));
    if (!st.graph.Build(description))
        return m_report.Fail(kEncodeFailed,
                             Lines({std::string("The ") + st.kind() + " filters cannot be set up.",
                                    "Filters: " + description.Text(), st.graph.Error()}));
    return true;
}

// Uses the stream's own stated rate. When the stream states none, it uses the container's total
// minus each audio stream's stated rate, e.g. 1,500,000 total with one 128,000 audio stream gives
// 1,372,000.
int64_t StreamSetup::sourceVideoBitrate(const ConvertStream& st) const {
    const AVFormatContext* ic = m_in.Context();
    int64_t bits = st.ist->codecpar->bit_rate;
    // Audio streams with an unknown rate (0) subtract nothing, and non-audio streams are never
    // subtracted.
    if (bits <= 0 && ic->bit_rate > 0) {
        bits = ic->bit_rate;
        for (unsigned i = 0; i < ic->nb_streams; ++i)
            if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                bits -= ic->streams[i]->codecpar->bit_rate;
    }
    // A negative difference becomes 0. ChooseVideoRate then leaves the bitrate unset instead of
    // using the source's.
    return std::max<int64_t>(bits, 0);
}

// The picture's bits per second that fit the whole range beside the sound, 0 without a limit.
int64_t StreamSetup::sizeBudget(double fps) const {
    // No limit, or a range of no known length, gives 0, which ChooseVideoRate takes as no budget.
    if (m_s.sizeLimitBytes <= 0 || m_range.Seconds() <= 0) return 0;
    // The sound's share comes from its opened encoder context, plus the source parameters when the
    // sound is copied; without a sound stream a default SoundShare is used.
    const ConvertStream* sound = m_plan.Sound();
    const SoundShare share =
        sound ? SizeBudget::SoundShareOf(sound->enc.Context(), sound->copy ? sound->ist->codecpar : nullptr)
              : SoundShare{};
    return SizeBudget::VideoBitrateForLimit(m_s.sizeLimitBytes, m_s.container.muxer, m_range.Seconds(), fps,
                                            share);
}

bool StreamSetup::setUpVideo(ConvertStream& st) {
    const VideoSettings& v = m_s.video;
    const AVCodecContext* dec = st.dec.Context();
    const AVCodec* enc = st.encoder;
    // The picture as players show it: the container's pixel shape wins over the stream's.
    SourcePicture source;
    source.width = dec->width;
    source.height = dec->height;
    source.pixelFormat = dec->pix_fmt;
    source.sampleAspect = av_guess_sample_aspect_ratio(m_in.Context(), st.ist, nullptr);
    source.frameRate = av_guess_frame_rate(m_in.Context(), st.ist, nullptr);
    // A missing or invalid guess, or one above 240 frames per second, is replaced by 25/1 before
    // the layout is decided.
    if (!av::Valid(source.frameRate) || av_q2d(source.frameRate) > 240) source.frameRate = {25, 1};
    source.displayMatrix = av::DisplayMatrix(st.ist);
    std::vector<std::string> notes;
    PictureLayout layout = LayOutPicture(v, enc, source, &notes);
    // Each note that LayOutPicture collected becomes a warning; none of them stops the conversion.
    for (std::string& note : notes)
        m_report.Warn(note);
    const AVRational rate = layout.frameRate;

    FilterChain chain;
    // Order matters: the range cut comes first, so the fps step resamples only the kept frames,
    // and the layout steps then see a constant rate.
    chain.Add(m_range.Filters(true));
    chain.Add(FilterStep("fps").Arg("fps", av::RatioText(rate)));
    chain.Add(std::move(layout.steps));
    if (!buildGraph(st, std::move(chain))) return false;

    VideoEncoding e;
    e.codec = enc;
    // Size, format, aspect and rate are read from the built graph rather than from the layout,
    // because the filters' negotiation decides what actually comes out.
    e.width = st.graph.OutputWidth(0);
    e.height = st.graph.OutputHeight(0);
    e.pixelFormat = static_cast<AVPixelFormat>(st.graph.OutputFormat(0));
    e.sampleAspect = st.graph.OutputSampleAspect(0);
    e.frameRate = st.graph.OutputFrameRate(0);
    // When the graph reports no frame rate, the rate asked of the fps step is used.
    if (e.frameRate.num <= 0) e.frameRate = rate;
    e.threads = m_s.threadCount;
    // Only an exactly four-character fourcc is used, and only when the container's tag tables map
    // it back to this encoder's codec id; otherwise the muxer's own tag stays.
    if (v.fourcc.size() == 4) {
        const char* t = v.fourcc.c_str();
        const unsigned tag = MKTAG(t[0], t[1], t[2], t[3]);
        if (m_format->codec_tag && av_codec_get_id(m_format->codec_tag, tag) == enc->id) e.codecTag = tag;
    }
    // The source bitrate is only measured when the settings ask for it. The budget is worked out
    // at the graph's output rate, the same rate the encoder is given.
    ChooseVideoRate(v, v.sourceBitrate ? sourceVideoBitrate(st) : 0, sizeBudget(av_q2d(e.frameRate)), &e);
    e.options = v.options;
    if (std::string(enc->name) == "mpeg4") {
        // The stream says which Simple Profile level it keeps to; left alone the encoder
        // declares level 1, which is for 176x144 at 64 kbit/s.
        const std::string bf = optionValue(v.options, "bf");
        // The level is only set when B-frames are off (no "bf" option, or one that reads as 0). It
        // uses the larger of the target bitrate and maxRate, with 200000 standing in for an unset
        // target, e.g. bitrate 0 and maxRate 0 give 200000.
        if (bf.empty() || std::atoi(bf.c_str()) == 0)
            e.level = av::Mpeg4SimpleLevel(
                e.width, e.height, e.frameRate,
                std::max(e.bitrate > 0 ? e.bitrate : kEncoderDefaultBitrate, e.maxRate), e.bufferSize);
    }
    // The encoder writes its headers globally when the muxer wants that, so this must match the
    // muxer it will be added to.
    const int r = st.enc.Open(e, m_out.WantsGlobalHeader());
    if (r < 0)
        return m_report.Fail(
            kEncodeFailed, Lines({"The video encoder \"" + st.label + "\" cannot start with these settings.",
                                  std::string("Encoder: ") + enc->name, av::ErrorText(r)}));
    return true;
}

bool StreamSetup::setUpAudio(ConvertStream& st) {
    const AudioSettings& a = m_s.audio;
    const AVCodecContext* dec = st.dec.Context();
    const AVCodec* enc = st.encoder;
    std::string note;
    const av::ChannelLayout source = av::ChannelLayout::Named(dec->ch_layout);

    // A positive rate in the settings wins over the decoder's. AdaptSampleRate then may move it to
    // one the encoder and container accept, filling the note.
    int rate = a.sampleRate > 0 ? a.sampleRate : dec->sample_rate;
    rate = av::AdaptSampleRate(enc, m_format, rate, &note);
    m_report.Warn(note);

    // A channel count from the settings gives the default layout for that many channels; otherwise
    // the source's layout is wanted, and AdaptChannels fits either to the encoder and container.
    const av::ChannelLayout wanted = a.channels > 0 ? av::ChannelLayout::Default(a.channels) : source;
    av::ChannelLayout layout;
    av::AdaptChannels(enc, m_format, wanted.get(), layout.ptr(), &note);
    m_report.Warn(note);
    // The sample format is chosen from the encoder, the decoder's format and the settings' packed
    // preference.
    const AVSampleFormat fmt = av::ChooseSampleFormat(enc, dec->sample_fmt, packedFormat(a.sampleFormat));

    FilterChain chain;
    chain.Add(m_range.Filters(false));
    // aresample converts to the chosen rate, and aformat then pins rate, sample format and layout,
    // so the graph's output matches what the encoder was adapted to.
    chain.Add(FilterStep("aresample").Arg("sample_rate", rate));
    chain.Add(FilterStep("aformat")
                  .Arg("sample_fmts", av_get_sample_fmt_name(fmt))
                  .Arg("sample_rates", rate)
                  .Arg("channel_layouts", layout.Describe()));
    if (!buildGraph(st, std::move(chain))) return false;

    // PCM encoders get 0, since their rate follows from the format. Others get the settings'
    // bitrate, or a default for this encoder and channel count.
    const int64_t wantedBitrate =
        av::IsPcm(enc->id) ? 0
                           : (a.bitrate > 0 ? a.bitrate : av::DefaultAudioBitrate(enc, layout.Channels()));
    AudioEncoding e;
    e.codec = enc;
    e.sampleRate = st.graph.OutputSampleRate(0);
    e.layout = st.graph.OutputLayout(0);
    e.sampleFormat = static_cast<AVSampleFormat>(st.graph.OutputFormat(0));
    e.threads = m_s.threadCount;
    int r = 0;
    // Each candidate is tried in order until an open succeeds. A rate other than the wanted one is
    // reported, and a candidate of 0 is described as the encoder's own choice.
    for (int64_t bitrate : av::AudioBitratesToTry(wantedBitrate)) {
        e.bitrate = bitrate;
        r = st.enc.Open(e, m_out.WantsGlobalHeader());
        if (r >= 0) {
            if (bitrate != wantedBitrate) {
                note = "The audio bitrate " + std::to_string(wantedBitrate / 1000) + " kbps is changed to " +
                       (bitrate ? std::to_string(bitrate / 1000) + " kbps"
                                : std::string("the encoder's own choice")) +
                       ", which the " + enc->name + " encoder can take.";
                m_report.Warn(note);
            }
            break;
        }
        // Out of memory or an abort stops the retries, since a lower rate cannot help. r keeps the
        // last error for the message below.
        if (r == AVERROR(ENOMEM) || m_report.Aborted()) break;
    }
    if (r < 0)
        return m_report.Fail(
            kEncodeFailed, Lines({"The audio encoder \"" + st.label + "\" cannot start with these settings.",
                                  std::string("Encoder: ") + enc->name, av::ErrorText(r)}));
    // The encoder's frame size is only known once it is open, so it is passed to the graph's
    // output here, last.
    st.graph.SetOutputFrameSize(0, st.enc.FrameSize());
    return true;
}

// H.264 and H.265 read from MP4, MOV or Matroska carry length-prefixed units; AVI, MPEG
// and ASF players expect start codes.
int StreamSetup::setUpCopy(ConvertStream& st) {
    const std::string& muxer = m_s.container.muxer;
    const AVCodecParameters* p = st.ist->codecpar;
    // Extradata beginning with byte 1 is the avcC/hvcC configuration record, the mark of
    // length-prefixed units. Without it, or for any muxer other than avi, mpeg or asf, the stream
    // is copied unchanged (0).
    const bool lengthPrefixed = p->extradata_size > 0 && p->extradata[0] == 1;
    if (!lengthPrefixed || (muxer != "avi" && muxer != "mpeg" && muxer != "asf")) return 0;
    // Only H.264 and HEVC have a conversion filter here; other codecs return 0 with no filter.
    const char* name = p->codec_id == AV_CODEC_ID_H264   ? "h264_mp4toannexb"
                       : p->codec_id == AV_CODEC_ID_HEVC ? "hevc_mp4toannexb"
                                                         : nullptr;
    const AVBitStreamFilter* filter = name ? av_bsf_get_by_name(name) : nullptr;
    // A libav build without the named filter leaves the stream copied as it is.
    if (!filter) return 0;
    AVBSFContext* bsf = nullptr;
    int r = av_bsf_alloc(filter, &bsf);
    if (r < 0) return r;
    // The stream takes ownership at once, so the context is freed even when the copy or init below
    // fails.
    st.bsf.reset(bsf);
    r = avcodec_parameters_copy(bsf->par_in, p);
    // av_bsf_init needs both the input parameters and the input time base set before it runs.
    bsf->time_base_in = st.ist->time_base;
    return r < 0 ? r : av_bsf_init(bsf);
}

bool StreamSetup::AddToOutput(ConvertStream& st) {
    int r = 0;
    if (st.copy) {
        r = setUpCopy(st);
        // AddCopy runs only when setUpCopy succeeded. With a filter, the muxer gets the filter's
        // output parameters, which are filled by av_bsf_init.
        if (r >= 0) st.ost = m_out.AddCopy(st.ist, st.bsf ? st.bsf->par_out : st.ist->codecpar, &r);
    } else {
        st.ost = m_out.AddStream(st.enc, &r);
    }
    // Running out of memory gets its own short message instead of the generic one below.
    if (r == AVERROR(ENOMEM)) return m_report.Fail(kEncodeFailed, "Out of memory.");
    if (r < 0 || !st.ost)
        return m_report.Fail(kEncodeFailed, Lines({"The output stream cannot be set up.", av::ErrorText(r)}));
    return true;
}

} // namespace rb::media
