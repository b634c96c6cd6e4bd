#pragma once
// Everything one conversion needs, in plain values. List settings are control positions
// (list position + 1, see FormatTable.h); numbers are -1 when not set.
#include <string>

namespace rb::media {

struct ConvertSettings {
    std::string sourceFile;
    std::string destinationFile;
    // False: the finished file goes in place only while no file of the destination's name
    // is there; a file that appeared meanwhile is left alone (ConvertEvents::destinationTaken).
    bool replaceExisting = true;

    int outputFormat = 1;
    int videoCodec = 1;
    int videoResolution = 1;
    int videoRatePreset = 1; // only "Same Video Rate" (2) matters here; the numbers below carry the rest
    int videoAspect = 1;
    int fpsPreset = 1;
    int audioCodec = 1;
    int audioChannels = 0;   // 0 the source's, 1 mono, 2 stereo
    int audioSampleRate = 0; // hertz; under 1000 names kilohertz; 0 or less keeps the source's

    // Rates in kbit/s, the buffer in kbit; quantisers on the MPEG scale (2 best .. 31).
    int videoBitrate = -1;
    int videoMinRate = -1;
    int videoMaxRate = -1;
    int videoBufferSize = -1;
    int qMin = -1;
    int qMax = -1;
    int audioBitrate = -1;
    double fpsValue = -1; // with the "Manual" frame rate

    // The range: seconds from the start of the source, seconds to convert (0 to the end),
    // and a size limit in megabytes of 1,048,576 bytes (0 for none).
    int startSeconds = 0;
    int lengthSeconds = 0;
    int sizeLimitMB = 0;

    bool tagFlag = true;
    std::string tagTitle;
    std::string tagAuthor;
    std::string tagComment;

    int threadCount = 0; // encoder and decoder threads; 0 uses every core
};

} // namespace rb::media
