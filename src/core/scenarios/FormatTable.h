#pragma once
// What each item of the scenario lists means to the converter: the container of a destination
// format with its default codecs, the encoder behind a codec item, the size of a resolution
// item, the rate of a frame-rate item and the shape of an aspect item. Positions are the ones
// the conversion control receives: the item's position in its list + 1. Every entry keeps the
// item's text so the tables can be checked against the lists the scenario editor offers.
// ControlProperties.h turns the positions into the media layer's typed settings.
#include <span>

namespace rb {

struct OutputFormatEntry {
    const char* item;  // text of the destination format list
    const char* muxer; // libavformat short name
    bool audioOnly;    // the container takes no picture; video is left out
    // Encoders tried in turn for "As Default"; the first one this build has wins.
    const char* videoDefaults[3];
    const char* audioDefaults[3];
};

enum class CodecChoice {
    Default, // the destination format's default
    Empty,   // no stream of that kind
    Same,    // copy the source stream when the container takes it
    Encoder, // the named encoder
};

struct VideoCodecEntry {
    const char* item;
    CodecChoice choice;
    const char* encoder; // libavcodec encoder name (for Encoder)
    const char* fourcc;  // four-character tag in containers that take it, or nullptr
    const char* options; // encoder options "key=value:key=value", or nullptr
};

struct AudioCodecEntry {
    const char* item;
    CodecChoice choice;
    const char* encoder;
};

struct ResolutionEntry {
    enum Kind { Default, Same, Size, Letterbox };
    const char* item;
    Kind kind;
    int width, height;           // frame size
    int innerWidth, innerHeight; // picture inside the frame (letterbox); the frame size otherwise
    int darNum, darDen;          // display aspect the item names; 0/0 for square pixels
};

struct FpsEntry {
    enum Kind { Default, Manual, Rate };
    const char* item;
    Kind kind;
    int num, den;
};

struct AspectEntry {
    const char* item;
    int num, den; // 0/0 keeps the display aspect the picture has
};

std::span<const OutputFormatEntry> OutputFormats();
std::span<const VideoCodecEntry> VideoCodecs();
std::span<const AudioCodecEntry> AudioCodecs();
std::span<const ResolutionEntry> Resolutions();
std::span<const FpsEntry> FrameRates();
std::span<const AspectEntry> Aspects();

// The entry at a control position (list position + 1); nullptr outside the list.
const OutputFormatEntry* OutputFormatAt(int position);
const VideoCodecEntry* VideoCodecAt(int position);
const AudioCodecEntry* AudioCodecAt(int position);
const ResolutionEntry* ResolutionAt(int position);
const FpsEntry* FrameRateAt(int position);
const AspectEntry* AspectAt(int position);

// The sample rate a settings value names: a value under 1000 names kilohertz and gives the
// nearest standard rate (44 gives 44100, 11 gives 11025); 0 or less gives 0 (keep the source's).
int SampleRateFromSetting(int value);

} // namespace rb
