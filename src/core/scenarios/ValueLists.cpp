/*
 * Defines the fixed item lists of a scenario's list fields. Each list is a function-local static
 * QStringList built on first use and returned by reference, so every caller sees the same object.
 * ValueListFor maps an element name to its list, and ListPosition turns an item's text into the
 * number the conversion control takes. Items are matched by exact text, so each list's spelling,
 * doubled blanks included, is part of what stored files and recipes must repeat.
 */
#include "ValueLists.h"

namespace rb {

// Returned by reference to a static, so the pointer that ValueListFor hands out stays valid for
// the whole run.
const QStringList& PrefixList() {
    static const QStringList l{
        "[file_name].[convert_extension]",
        "[file_name].[source_extension].[convert_extension]",
        "[file_name]_[123].[convert_extension]",
        "[file_name]_[123].[source_extension].[convert_extension]",
        "[123].[convert_extension]",
        "[123].[source_extension].[convert_extension]",
    };
    return l;
}

// Recipes in ShippedScenarios name these items by their full text, so an edited item text must be
// edited there as well.
const QStringList& ConvertToList() {
    static const QStringList l{
        "AVI - Audio-Video Interleave", "MPEG - Moving Picture Experts Group", "WMV - Windows Media Video",
        "MOV - Apple Quicktime Movie", "FLV - Flash Video", "SWF - Shockwave Flash Multimedia",
        "MP4 - MPEG4 Container", "ASF - Advanced Systems Format", "3GP - 3rd Generation Portables",
        "3GP2 - 3rd Generation Portables", "OGM - Ogg Vorbis Video Streaming", "MP3 - MPEG-1 Audio Layer 3",
        "WAV - Waveform Audio Format", "OGG - Ogg Vorbis Audio Streaming", "AAC - Advanced Audio Coding",
        "AC3 - Dolby Digital", "MP2 - MPEG-1 Audio Layer II", "WMA - Windows Media Audio",
    };
    return l;
}

const QStringList& VideoCodecList() {
    static const QStringList l{
        "As Default", "Empty", "Same Video Codec", "DivX Codec", "XviD MPEG4 Codec", "MPEG-1 (VCD)",
        "MPEG-2 (DVD)", "H.263 Profile 0", "H.263+ Profile 3", "Sorenson Video 1", "Flash Video",
        "MPEG-4 Simple Profile", "OGG Theora", "Microsoft MPEG-4 v1", "Microsoft MPEG-4 v2",
        "Windows Media Video v1", "Windows Media Video v2", "Snow",
    };
    return l;
}

// The sizes 176x144, 352x288 and 704x576 each appear in two items, so items are told apart only by
// their whole text, never by the size alone.
const QStringList& VideoResolutionList() {
    static const QStringList l{
        "As Default",
        "Same Video Resolution",
        "128x96  - Sub-Quarter CIF (Mobile)",
        "176x144 - Quarter CIF (Mobile)",
        "176x144 - letterbox 176x132 (Mobile)",
        "240x104 - Cinema 2.35:1 (Mobile)",
        "240x136 - WideScreen 16:9 (Mobile)",
        "240x160 - FullScreen 4:3 (Mobile/PC)",
        "320x136 - Cinema 2.35:1 (Mobile)",
        "320x180 - WideScreen 16:9 (Mobile)",
        "320x240 - FullScreen 4:3 (Mobile/PC)",
        "352x288 - Common Intermediate Format",
        "352x288 - Letterbox 352x262",
        "480x272 - WideScreen 16:9 (iPhone/PSP 3.3)",
        "432x320 - FullScreen 4:3 (iPhone/PSP 3.3)",
        "640x480 - FullScreen (PC)",
        "704x576 - Quad CIF (VCD)",
        "704x576 - Letterbox 704x528 (VCD)",
        "720x340 - Cinema 2.35:1 (SVCD/DVD)",
        "720x480  - WideScreen 16:9 (DVD)",
    };
    return l;
}

const QStringList& VideoRateList() {
    // Inserting an item anywhere but at the end moves every later item one position up.
    static const QStringList l{
        "As Default",
        "Same Video Rate",
        "300 kbps",
        "400 kbps",
        "700 kbps",
        "1500 kbps",
        "3000 kbps",
        "Avg/Max 200/400 kbps (Mobile)",
        "Avg/Max 300/600 kbps (240x180 Mobile)",
        "Avg/Max 400/800 kbps (320x240 Mobile)",
        "Avg/Max 600/1200 kbps (480x360 Mobile)",
        "Avg/Max 700/1400 kbps (VCD Compliant)",
        "Avg/Max 900/1800 kbps (SVCD/DVD Compliant)",
        "Avg/Max 1200/2400 kbps (DVD Compliant)",
        "Avg/Max 1500/3000 kbps (HDTV Compliant)",
        "Avg/Max 3000/6000 kbps (HDTV Compliant)",
        "Insane Quality",
        "Medium Quality",
        "High Quality",
    };
    return l;
}

const QStringList& VideoAspectList() {
    static const QStringList l{"As Default", "1:1", "3:2", "4:3", "5:4", "11:9", "12:5", "16:9"};
    return l;
}

const QStringList& VideoFPSList() {
    static const QStringList l{
        "As Default",    "Manual",          "15 fps Mobile",       "15 fps Mobile (MP4)", "24 fps NTSC TV",
        "24 fps NTSC TV (MP4)", "25 fps PAL", "25 fps PAL (MP4)", "29.97 fps (NTSC TV)", "High Quality MP4",
    };
    return l;
}

const QStringList& AudioCodecList() {
    static const QStringList l{
        "As Default",
        "Empty",
        "Same Audio Codec",
        "PCM A law format",
        "PCM mu law format",
        "AC3 (Dolby)",
        "MP2",
        "MP3 (LAME)",
        "MP4-AAC",
        "Windows Media Audio v1",
        "Windows Media Audio v2",
        "OGG Vorbis",
        "pcm signed 8 bit format",
        "pcm signed 16 bit big endian format",
        "pcm signed 16 bit little endian format",
        "pcm unsigned 8 bit format",
        "pcm unsigned 16 bit big endian format",
        "pcm unsigned 16 bit little endian format",
    };
    return l;
}

const QStringList& AudioRateList() {
    // The items from "288  kbps" to "432  kbps" carry two blanks before "kbps"; because matching
    // is exact, "288 kbps" with one blank finds no item and ListPosition gives 0.
    static const QStringList l{
        "As Default", "64 kbps",    "96 kbps",    "128 kbps",   "160 kbps", "192 kbps", "240 kbps",
        "288  kbps",  "336  kbps",  "384  kbps",  "432  kbps",  "480 kbps", "528 kbps",
    };
    return l;
}

const QStringList& AudioSampleList() {
    static const QStringList l{
        "As Default",   "8.000 KHz",         "11.025 KHz",   "22.05 KHz (Radio/Voice)",
        "24 KHz (PSP)", "44.1 KHz (CD)",     "48 KHz (DVD)",
    };
    return l;
}

const QStringList& AudioChannelsList() {
    static const QStringList l{"As Default", "Mono", "Stereo"};
    return l;
}

const QStringList& AudioProfileList() {
    static const QStringList l{"As Default", "AAC_LOW", "AAC_MAIN"};
    return l;
}

// Case-sensitive comparisons in a fixed chain, with Prefix counted as a list field; any other
// element name falls through to nullptr.
const QStringList* ValueListFor(const QString& e) {
    if (e == QLatin1String("Prefix")) return &PrefixList();
    if (e == QLatin1String("ConvertTo")) return &ConvertToList();
    if (e == QLatin1String("VideoCodec")) return &VideoCodecList();
    if (e == QLatin1String("VideoResolution")) return &VideoResolutionList();
    if (e == QLatin1String("VideoRate")) return &VideoRateList();
    if (e == QLatin1String("VideoAspect")) return &VideoAspectList();
    if (e == QLatin1String("VideoFPS")) return &VideoFPSList();
    if (e == QLatin1String("AudioCodec")) return &AudioCodecList();
    if (e == QLatin1String("AudioRate")) return &AudioRateList();
    if (e == QLatin1String("AudioSample")) return &AudioSampleList();
    if (e == QLatin1String("AudioChannels")) return &AudioChannelsList();
    if (e == QLatin1String("AudioProfile")) return &AudioProfileList();
    return nullptr;
}

// indexOf gives a 0-based index or -1, so adding one makes the first item 1 and a miss 0. With
// AudioChannelsList(), "Stereo" gives 2 + 1 = 3, and "stereo" gives -1 + 1 = 0 because the match
// is case-sensitive. The qsizetype index is cast to int; no list holds more than 20 items.
int ListPosition(const QStringList& list, const QString& item) { return static_cast<int>(list.indexOf(item)) + 1; }

} // namespace rb
