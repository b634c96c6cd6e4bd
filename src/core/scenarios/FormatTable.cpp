/*
 * Holds the fixed choice lists behind the output settings: output formats, video and audio codecs,
 * picture sizes, frame rates and aspect ratios, each a static table read either whole as a span or
 * by a position counted from 1. Format entries carry a container name, a flag set exactly where no
 * video encoder is listed, and ordered video and audio encoder lists. The container name is not
 * unique (three entries use asf, two use ogg), so an entry is told apart by its position. A stored
 * sample rate setting is also turned into hertz here.
 */
#include "FormatTable.h"

#include <cmath>
#include <cstdlib>

namespace rb {

namespace {

// H.264 with AAC where the container takes them; the older codecs where it does not, or where
// this build lacks an encoder.
const OutputFormatEntry kFormats[] = {
    {"AVI - Audio-Video Interleave", "avi", false, {"mpeg4"}, {"libmp3lame", "libshine", "mp2"}},
    {"MPEG - Moving Picture Experts Group", "mpeg", false, {"mpeg2video"}, {"mp2"}},
    {"WMV - Windows Media Video", "asf", false, {"wmv2"}, {"wmav2"}},
    {"MOV - Apple Quicktime Movie", "mov", false, {"libx264", "mpeg4"}, {"aac"}},
    {"FLV - Flash Video", "flv", false, {"libx264", "flv"}, {"aac", "libmp3lame"}},
    {"SWF - Shockwave Flash Multimedia", "swf", false, {"flv"}, {"libmp3lame", "libshine"}},
    {"MP4 - MPEG4 Container", "mp4", false, {"libx264", "mpeg4"}, {"aac"}},
    {"ASF - Advanced Systems Format", "asf", false, {"wmv2"}, {"wmav2"}},
    {"3GP - 3rd Generation Portables", "3gp", false, {"libx264", "h263"}, {"aac"}},
    {"3GP2 - 3rd Generation Portables", "3g2", false, {"libx264", "h263"}, {"aac"}},
    {"OGM - Ogg Vorbis Video Streaming", "ogg", false, {"libtheora"}, {"libvorbis", "vorbis"}},
    {"MP3 - MPEG-1 Audio Layer 3", "mp3", true, {}, {"libmp3lame", "libshine"}},
    {"WAV - Waveform Audio Format", "wav", true, {}, {"pcm_s16le"}},
    {"OGG - Ogg Vorbis Audio Streaming", "ogg", true, {}, {"libvorbis", "vorbis"}},
    {"AAC - Advanced Audio Coding", "adts", true, {}, {"aac"}},
    {"AC3 - Dolby Digital", "ac3", true, {}, {"ac3"}},
    {"MP2 - MPEG-1 Audio Layer II", "mp2", true, {}, {"mp2", "libtwolame"}},
    {"WMA - Windows Media Audio", "asf", true, {}, {"wmav2"}},
};

// The first three entries choose no encoder (default, empty, same as the source) and so carry null
// fields. DivX and XviD both use the mpeg4 encoder and differ only in their fourth field; the last
// field, where set, is an option string such as the H.263+ flags below.
const VideoCodecEntry kVideoCodecs[] = {
    {"As Default", CodecChoice::Default, nullptr, nullptr, nullptr},
    {"Empty", CodecChoice::Empty, nullptr, nullptr, nullptr},
    {"Same Video Codec", CodecChoice::Same, nullptr, nullptr, nullptr},
    {"DivX Codec", CodecChoice::Encoder, "mpeg4", "DIVX", nullptr},
    {"XviD MPEG4 Codec", CodecChoice::Encoder, "mpeg4", "XVID", nullptr},
    {"MPEG-1 (VCD)", CodecChoice::Encoder, "mpeg1video", nullptr, nullptr},
    {"MPEG-2 (DVD)", CodecChoice::Encoder, "mpeg2video", nullptr, nullptr},
    {"H.263 Profile 0", CodecChoice::Encoder, "h263", nullptr, nullptr},
    // Profile 3 adds advanced intra coding and the deblocking filter to the baseline.
    {"H.263+ Profile 3", CodecChoice::Encoder, "h263p", nullptr, "flags=+aic+loop"},
    {"Sorenson Video 1", CodecChoice::Encoder, "svq1", nullptr, nullptr},
    {"Flash Video", CodecChoice::Encoder, "flv", nullptr, nullptr},
    {"MPEG-4 Simple Profile", CodecChoice::Encoder, "mpeg4", nullptr, "profile=0:bf=0"},
    {"OGG Theora", CodecChoice::Encoder, "libtheora", nullptr, nullptr},
    {"Microsoft MPEG-4 v1", CodecChoice::Encoder, "msmpeg4v1", nullptr, nullptr},
    {"Microsoft MPEG-4 v2", CodecChoice::Encoder, "msmpeg4v2", nullptr, nullptr},
    {"Windows Media Video v1", CodecChoice::Encoder, "wmv1", nullptr, nullptr},
    {"Windows Media Video v2", CodecChoice::Encoder, "wmv2", nullptr, nullptr},
    {"Snow", CodecChoice::Encoder, "snow", nullptr, nullptr},
};

// As with video, positions 1 to 3 are choices with no encoder; every later entry names one, from
// the PCM variants to the lossy codecs.
const AudioCodecEntry kAudioCodecs[] = {
    {"As Default", CodecChoice::Default, nullptr},
    {"Empty", CodecChoice::Empty, nullptr},
    {"Same Audio Codec", CodecChoice::Same, nullptr},
    {"PCM A law format", CodecChoice::Encoder, "pcm_alaw"},
    {"PCM mu law format", CodecChoice::Encoder, "pcm_mulaw"},
    {"AC3 (Dolby)", CodecChoice::Encoder, "ac3"},
    {"MP2", CodecChoice::Encoder, "mp2"},
    {"MP3 (LAME)", CodecChoice::Encoder, "libmp3lame"},
    {"MP4-AAC", CodecChoice::Encoder, "aac"},
    {"Windows Media Audio v1", CodecChoice::Encoder, "wmav1"},
    {"Windows Media Audio v2", CodecChoice::Encoder, "wmav2"},
    {"OGG Vorbis", CodecChoice::Encoder, "libvorbis"},
    {"pcm signed 8 bit format", CodecChoice::Encoder, "pcm_s8"},
    {"pcm signed 16 bit big endian format", CodecChoice::Encoder, "pcm_s16be"},
    {"pcm signed 16 bit little endian format", CodecChoice::Encoder, "pcm_s16le"},
    {"pcm unsigned 8 bit format", CodecChoice::Encoder, "pcm_u8"},
    {"pcm unsigned 16 bit big endian format", CodecChoice::Encoder, "pcm_u16be"},
    {"pcm unsigned 16 bit little endian format", CodecChoice::Encoder, "pcm_u16le"},
};

using R = ResolutionEntry;
// Fixed sizes are square pixels unless the item names a wide display (the two DVD frames).
const ResolutionEntry kResolutions[] = {
    {"As Default", R::Default, 0, 0, 0, 0, 0, 0},
    {"Same Video Resolution", R::Same, 0, 0, 0, 0, 0, 0},
    {"128x96  - Sub-Quarter CIF (Mobile)", R::Size, 128, 96, 128, 96, 0, 0},
    {"176x144 - Quarter CIF (Mobile)", R::Size, 176, 144, 176, 144, 0, 0},
    {"176x144 - letterbox 176x132 (Mobile)", R::Letterbox, 176, 144, 176, 132, 0, 0},
    {"240x104 - Cinema 2.35:1 (Mobile)", R::Size, 240, 104, 240, 104, 0, 0},
    {"240x136 - WideScreen 16:9 (Mobile)", R::Size, 240, 136, 240, 136, 0, 0},
    {"240x160 - FullScreen 4:3 (Mobile/PC)", R::Size, 240, 160, 240, 160, 0, 0},
    {"320x136 - Cinema 2.35:1 (Mobile)", R::Size, 320, 136, 320, 136, 0, 0},
    {"320x180 - WideScreen 16:9 (Mobile)", R::Size, 320, 180, 320, 180, 0, 0},
    {"320x240 - FullScreen 4:3 (Mobile/PC)", R::Size, 320, 240, 320, 240, 0, 0},
    {"352x288 - Common Intermediate Format", R::Size, 352, 288, 352, 288, 0, 0},
    {"352x288 - Letterbox 352x262", R::Letterbox, 352, 288, 352, 262, 0, 0},
    {"480x272 - WideScreen 16:9 (iPhone/PSP 3.3)", R::Size, 480, 272, 480, 272, 0, 0},
    {"432x320 - FullScreen 4:3 (iPhone/PSP 3.3)", R::Size, 432, 320, 432, 320, 0, 0},
    {"640x480 - FullScreen (PC)", R::Size, 640, 480, 640, 480, 0, 0},
    {"704x576 - Quad CIF (VCD)", R::Size, 704, 576, 704, 576, 0, 0},
    {"704x576 - Letterbox 704x528 (VCD)", R::Letterbox, 704, 576, 704, 528, 0, 0},
    {"720x340 - Cinema 2.35:1 (SVCD/DVD)", R::Size, 720, 340, 720, 340, 47, 20},
    {"720x480  - WideScreen 16:9 (DVD)", R::Size, 720, 480, 720, 480, 16, 9},
};

using F = FpsEntry;
// A rate is a fraction, numerator over denominator: 15/1 is 15 fps and 30000/1001 gives 29.97. The
// MP4 twins hold the same numbers as their plain entries, and High Quality MP4 is a Default choice
// like the first entry, so these can be told apart by position or name, not by their numbers.
const FpsEntry kFrameRates[] = {
    {"As Default", F::Default, 0, 0},
    {"Manual", F::Manual, 0, 0},
    {"15 fps Mobile", F::Rate, 15, 1},
    {"15 fps Mobile (MP4)", F::Rate, 15, 1},
    {"24 fps NTSC TV", F::Rate, 24, 1},
    {"24 fps NTSC TV (MP4)", F::Rate, 24, 1},
    {"25 fps PAL", F::Rate, 25, 1},
    {"25 fps PAL (MP4)", F::Rate, 25, 1},
    {"29.97 fps (NTSC TV)", F::Rate, 30000, 1001},
    // Keeps every frame of the source.
    {"High Quality MP4", F::Default, 0, 0},
};

// Each ratio is width over height; the As Default entry carries 0:0 rather than a ratio.
const AspectEntry kAspects[] = {
    {"As Default", 0, 0}, {"1:1", 1, 1},   {"3:2", 3, 2},   {"4:3", 4, 3},
    {"5:4", 5, 4},        {"11:9", 11, 9}, {"12:5", 12, 5}, {"16:9", 16, 9},
};

// Maps a position counted from 1 to its entry, or to null for 0, a negative number or one past the
// end. With the eight aspects, position 8 gives 16:9 and 9 gives null.
template <typename T, std::size_t N> const T* at(const T (&table)[N], int position) {
    return position >= 1 && position <= static_cast<int>(N) ? &table[position - 1] : nullptr;
}

} // namespace

// The spans view the static arrays, so they stay valid for the whole program; index 0 of a span is
// position 1 of the lookups below.
std::span<const OutputFormatEntry> OutputFormats() {
    return kFormats;
}
std::span<const VideoCodecEntry> VideoCodecs() {
    return kVideoCodecs;
}
std::span<const AudioCodecEntry> AudioCodecs() {
    return kAudioCodecs;
}
std::span<const ResolutionEntry> Resolutions() {
    return kResolutions;
}
std::span<const FpsEntry> FrameRates() {
    return kFrameRates;
}
std::span<const AspectEntry> Aspects() {
    return kAspects;
}

// Each lookup returns null for a position out of range rather than failing, so the pointer has to
// be checked before use.
const OutputFormatEntry* OutputFormatAt(int position) {
    return at(kFormats, position);
}
const VideoCodecEntry* VideoCodecAt(int position) {
    return at(kVideoCodecs, position);
}
const AudioCodecEntry* AudioCodecAt(int position) {
    return at(kAudioCodecs, position);
}
const ResolutionEntry* ResolutionAt(int position) {
    return at(kResolutions, position);
}
const FpsEntry* FrameRateAt(int position) {
    return at(kFrameRates, position);
}
const AspectEntry* AspectAt(int position) {
    return at(kAspects, position);
}

// Reads a setting that is either hertz or kilohertz: 0 or less gives 0, 1000 and above is taken as
// hertz unchanged, and anything between is multiplied by 1000 and snapped to the nearest standard
// rate.
int SampleRateFromSetting(int value) {
    if (value <= 0) return 0;
    if (value >= 1000) return value;
    static const int standard[] = {8000,  11025, 12000, 16000, 22050, 24000,
                                   32000, 44100, 48000, 88200, 96000};
    // For 44: 44000 Hz lies 100 from 44100 and 4000 from 48000, so the result is 44100; 22 gives
    // 22050, and 999 gives 96000.
    const double hz = value * 1000.0;
    int best = standard[0];
    // The strict comparison keeps the earlier, lower rate on a tie, since the list rises.
    for (int r : standard)
        if (std::fabs(r - hz) < std::fabs(best - hz)) best = r;
    return best;
}

} // namespace rb
