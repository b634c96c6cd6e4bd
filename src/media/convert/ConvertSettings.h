#pragma once
// What one conversion makes, as values: the container, what becomes of the picture and the
// sound (encoded, copied or left out, with the encoder and its numbers), the range, a size
// limit and the tags. Whoever starts a conversion builds these: the conversion control from
// the scenario's lists, the tools that need fixed outputs (the CD's WAV tracks, a recording,
// a capture) directly in code. Zero, or empty, leaves a value to the source or to the encoder.
#include <cstdint>
#include <string>
#include <vector>

namespace rb::media {

// A ratio of whole numbers (frame rates, display aspects); 0/0 when not set.
struct Ratio {
    int num = 0;
    int den = 0;
    bool IsSet() const { return num > 0 && den > 0; }
};

// The nearest ratio to a number, with a denominator up to 100000 (12.5 gives 25/2).
Ratio RatioOf(double value);

struct ContainerSettings {
    std::string muxer; // libavformat's short name: "avi", "mp4", "wav"
    // How messages name it; the part before " - " is its short name ("MP4 - MPEG4 Container"
    // is the "MP4" format).
    std::string name;
    bool audioOnly = false; // takes no picture: a video stream is left out
};

enum class StreamAction {
    Encode, // with the first of `encoders` this build has
    Copy,   // as it is when the container takes its codec; else encoded, with a warning
    Drop,   // no stream of this kind
};

struct VideoSettings {
    StreamAction action = StreamAction::Encode;
    // Encoders tried in turn (libavcodec's names); the first one this build has is used.
    std::vector<std::string> encoders;
    // The codec as the user chose it ("DivX Codec"), for messages; empty for the container's
    // default codec.
    std::string codecName;
    std::string fourcc;  // a four-character tag for containers that take one ("DIVX")
    std::string options; // encoder options, "key=value:key=value"

    // The frame; 0 keeps the source's size (turned upright), with its pixels' shape.
    int width = 0, height = 0;
    // The area of the frame the picture fills (a letterbox); 0 for the whole frame. The
    // picture keeps its shape within it, with black around.
    int pictureWidth = 0, pictureHeight = 0;
    Ratio displayAspect; // the frame's shape as shown; not set: square pixels in a fixed frame
    Ratio frameRate;     // not set: the source's

    // Bits per second (the buffer in bits); 0 when not set.
    int64_t bitrate = 0;
    bool sourceBitrate = false; // with no bitrate: the source's
    int64_t minRate = 0, maxRate = 0, bufferSize = 0;
    // Quantisers on the MPEG scale (2 best .. 31); 0 when not set.
    int qMin = 0, qMax = 0;
};

enum class SampleFormat { Any, U8, S16, S32, Float, Double };

struct AudioSettings {
    StreamAction action = StreamAction::Encode;
    std::vector<std::string> encoders;
    std::string codecName;
    int64_t bitrate = 0; // bits per second; 0 for the encoder's usual one
    int sampleRate = 0;  // hertz; 0 keeps the source's
    int channels = 0;    // 0 keeps the source's
    // Any: the source's when the encoder takes it. Packed or planar, as the encoder takes it.
    SampleFormat sampleFormat = SampleFormat::Any;
};

struct Tags {
    std::string title, author, comment; // empty ones are not written
};

struct ConvertSettings {
    std::string sourceFile;
    std::string destinationFile;
    // False: the finished file goes in place only while no file of the destination's name
    // is there; a file that appeared meanwhile is left alone (ConvertEvents::destinationTaken).
    bool replaceExisting = true;

    ContainerSettings container;
    VideoSettings video;
    AudioSettings audio;

    // The range: seconds from the start of the source, seconds to convert (0 to the end), and
    // a limit of the output's size in bytes (0 for none).
    double startSeconds = 0;
    double lengthSeconds = 0;
    int64_t sizeLimitBytes = 0;
    // A copied picture's range begins and ends at the key frames at or before its start and
    // its end, so that ranges cut at the same times join up (the splitter's parts). Without
    // it a copied picture begins at the first key frame it meets and ends at the range's end.
    bool keyFrameCuts = false;

    Tags tags;

    // A joining bridge: instead of a conversion, a line naming the source and its range is
    // written to the destination, to be appended to the other items' lines. The source is
    // opened to know that it can be read.
    bool bridge = false;
    // With a bridge: the parts of one recording among the items are read as one, as the user
    // asked, whatever their streams tell.
    bool joinAsOne = false;
    // A source made of such bridges appended one after another: the items they name are
    // decoded in turn and encoded once, on one timeline.
    bool joinedSource = false;

    int threadCount = 0; // encoder and decoder threads; 0 uses every core
    // Reading, decoding, filtering, encoding and writing each on a thread of their own, side
    // by side; false runs them one after the other on the calling thread. The streams come
    // out the same either way.
    bool overlapStages = true;

    // Set by whoever built the settings when what they were built from cannot be used (an
    // unknown list position): the conversion then fails with kBadSettings and this text, and
    // its events go as for any other failure.
    std::string invalidReason;
};

} // namespace rb::media
