/*
 * Translates the converter's control properties into the media layer's conversion settings. List
 * numbers are looked up in the format table, codec choices become stream actions with encoder
 * names, and kilo values become bits. A number that names no table entry stops the translation:
 * the settings filled so far come back carrying an invalid reason instead.
 */
#include "ControlProperties.h"

#include "core/scenarios/FormatTable.h"

#include <algorithm>

namespace rb {

namespace {

// Empty drops the stream, Same copies it, and any other choice re-encodes it.
media::StreamAction actionOf(CodecChoice choice) {
    switch (choice) {
    case CodecChoice::Empty:
        return media::StreamAction::Drop;
    case CodecChoice::Same:
        return media::StreamAction::Copy;
    default:
        return media::StreamAction::Encode;
    }
}

// Keeps the list's non-null names in order, so a format with fewer than three defaults gives a
// shorter list.
std::vector<std::string> names(const char* const (&list)[3]) {
    std::vector<std::string> v;
    for (const char* n : list)
        if (n) v.emplace_back(n);
    return v;
}

// kbit/s and kbit as bits; a number that is not set (-1) or not positive as 0.
int64_t bits(int kilo) {
    return kilo > 0 ? int64_t(kilo) * 1000 : 0;
}

} // namespace

media::ConvertSettings ToMediaSettings(const ControlProperties& p) {
    media::ConvertSettings s;
    s.sourceFile = p.sourceFile;
    s.destinationFile = p.destinationFile;
    s.replaceExisting = p.replaceExisting;
    s.threadCount = p.threadCount;
    s.startSeconds = p.startSeconds;
    s.lengthSeconds = p.lengthSeconds;
    // Counted in mebibytes: 700 gives 734003200 bytes.
    s.sizeLimitBytes = int64_t(p.sizeLimitMB) * 1048576;
    s.keyFrameCuts = p.keyFrameCuts;
    if (p.tagFlag) s.tags = {p.tagTitle, p.tagAuthor, p.tagComment};
    s.bridge = p.bridge;
    s.joinAsOne = p.joinAsOne;
    s.joinedSource = p.joinedSource;
    // The reason is the message, a line break, then the label and the number, for example "The
    // video codec is not known.\r\nCodec number: 42".
    auto invalid = [&s](const std::string& what, const char* number, int position) {
        s.invalidReason = what + "\r\n" + number + std::to_string(position);
        return s;
    };

    const OutputFormatEntry* format = OutputFormatAt(p.outputFormat);
    if (!format) return invalid("The destination format is not known.", "Format number: ", p.outputFormat);
    s.container = {format->muxer, format->item, format->audioOnly};

    const VideoCodecEntry* vc = VideoCodecAt(p.videoCodec);
    if (!vc) return invalid("The video codec is not known.", "Codec number: ", p.videoCodec);
    media::VideoSettings& v = s.video;
    v.action = actionOf(vc->choice);
    if (vc->choice == CodecChoice::Encoder) {
        v.encoders = {vc->encoder};
        v.codecName = vc->item;
        if (vc->fourcc) v.fourcc = vc->fourcc;
        if (vc->options) v.options = vc->options;
    } else if (vc->choice != CodecChoice::Empty) {
        // A copied stream still gets the format's default encoders.
        v.encoders = names(format->videoDefaults);
    }

    const AudioCodecEntry* ac = AudioCodecAt(p.audioCodec);
    if (!ac) return invalid("The audio codec is not known.", "Codec number: ", p.audioCodec);
    media::AudioSettings& a = s.audio;
    a.action = actionOf(ac->choice);
    if (ac->choice == CodecChoice::Encoder) {
        a.encoders = {ac->encoder};
        a.codecName = ac->item;
    } else if (ac->choice != CodecChoice::Empty) {
        a.encoders = names(format->audioDefaults);
    }

    const ResolutionEntry* res = ResolutionAt(p.videoResolution);
    // An unknown resolution stops the translation only when video is kept and the format has
    // video; otherwise the size stays unset.
    if (!res && v.action != media::StreamAction::Drop && !format->audioOnly)
        return invalid("The video resolution is not known.", "Resolution number: ", p.videoResolution);
    // Resolution kinds other than Size and Letterbox leave the size and picture fields unset.
    if (res && (res->kind == ResolutionEntry::Size || res->kind == ResolutionEntry::Letterbox)) {
        v.width = res->width;
        v.height = res->height;
        v.pictureWidth = res->innerWidth;
        v.pictureHeight = res->innerHeight;
        if (res->darNum) v.displayAspect = {res->darNum, res->darDen};
    }
    // The aspect list names the shape of the frame whatever its size.
    if (const AspectEntry* aspect = AspectAt(p.videoAspect); aspect && aspect->num)
        v.displayAspect = {aspect->num, aspect->den};
    // Other frame rate kinds leave the rate unset; Manual turns the typed value into a ratio.
    if (const FpsEntry* fps = FrameRateAt(p.fpsPreset)) {
        if (fps->kind == FpsEntry::Rate) v.frameRate = {fps->num, fps->den};
        if (fps->kind == FpsEntry::Manual) v.frameRate = media::RatioOf(p.fpsValue);
    }
    v.bitrate = bits(p.videoBitrate);
    v.sourceBitrate = p.videoRatePreset == 2; // "Same Video Rate"
    v.minRate = bits(p.videoMinRate);
    v.maxRate = bits(p.videoMaxRate);
    v.bufferSize = bits(p.videoBufferSize);
    // A negative quantiser bound becomes 0.
    v.qMin = std::max(p.qMin, 0);
    v.qMax = std::max(p.qMax, 0);

    a.bitrate = bits(p.audioBitrate);
    a.sampleRate = SampleRateFromSetting(p.audioSampleRate);
    // Any channel count other than 1 or 2 becomes 0.
    a.channels = p.audioChannels == 1 || p.audioChannels == 2 ? p.audioChannels : 0;
    return s;
}

} // namespace rb
