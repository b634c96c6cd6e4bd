#pragma once
// What probing a media file tells: its length and the main video and audio stream, in the
// short readable forms the information panel shows. The video texts are empty for a file
// without pictures, the audio texts for a file without sound.
#include <cstdint>
#include <string>

namespace rb::media {

struct ProbeResult {
    bool ok = false;       // the file was opened and a stream of it decoded
    std::string errorText; // why not, when !ok

    double durationSeconds = 0;
    int64_t fileSize = 0;
    std::string formatName; // libavformat's short name of the container

    bool hasVideo = false;
    std::string videoCodec;      // "H.264", "MPEG-4 part 2"
    std::string videoResolution; // "640x480"
    std::string videoFps;        // "25 fps", "29.97 fps"
    std::string videoBitrate;    // "1500 kbps"
    int width = 0;
    int height = 0;
    // Width over height of the picture as players show it: the pixels' shape applied and
    // turned upright by the display matrix, as the converter makes it. 0 when not known.
    double displayShape = 0;
    double fps = 0;
    int64_t videoBitsPerSecond = 0;

    bool hasAudio = false;
    std::string audioCodec;   // "MP3", "AAC"
    std::string audioSample;  // "44100 Hz"
    std::string audioBitrate; // "128 kbps"
    int audioChannels = 0;
    int sampleRate = 0;
    int64_t audioBitsPerSecond = 0;
};

} // namespace rb::media
