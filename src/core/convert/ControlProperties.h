#pragma once
// The conversion control's settings as its properties hold them: list settings as control
// positions (list position + 1, see core/scenarios/FormatTable.h), numbers as the scenario
// has them (-1 when not set). ToMediaSettings turns them into what the media layer takes;
// they convert to it where media settings are expected (a job's Start), as they stand for
// nothing else.
#include "media/convert/ConvertSettings.h"

#include <string>

namespace rb {

struct ControlProperties;
// The media settings the properties stand for. A position outside its list makes settings
// whose invalidReason says which (the conversion then fails with kBadSettings).
media::ConvertSettings ToMediaSettings(const ControlProperties& properties);

struct ControlProperties {
    std::string sourceFile;
    std::string destinationFile;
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
    // fractions included, and a size limit in megabytes of 1,048,576 bytes (0 for none).
    double startSeconds = 0;
    double lengthSeconds = 0;
    int sizeLimitMB = 0;
    // A copied picture's range moves to the key frames at or before its start and end.
    bool keyFrameCuts = false;

    bool tagFlag = true;
    std::string tagTitle;
    std::string tagAuthor;
    std::string tagComment;
    // A joining bridge: a line naming the source and its range (media ConvertSettings::bridge),
    // the parts of one recording read as one when `joinAsOne`.
    bool bridge = false;
    bool joinAsOne = false;
    // A source of joining bridges appended one after another (media ConvertSettings::joinedSource).
    bool joinedSource = false;

    int threadCount = 0; // encoder and decoder threads; 0 uses every core

    operator media::ConvertSettings() const { return ToMediaSettings(*this); }
};

} // namespace rb
