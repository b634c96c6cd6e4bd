#pragma once
// What a camera connection reads and what a capture writes, as values: the device's picture
// mode and input, its picture controls, the AVI's compression, and the sound taken with it.
// The camera window's four dialogs change these; a change applies to the next capture.
#include "media/convert/ConvertSettings.h"

#include <map>
#include <string>

namespace rb::media {

enum class CaptureCodec { Mjpeg, Mpeg4 };

struct CameraSettings {
    // The picture mode the device is opened in; 0 takes the device's own.
    int width = 640, height = 480;
    Ratio frameRate{30, 1};
    int input = 0; // the device's input, for devices with several
    // The device's picture controls by their id (CameraControl::id), set when it is opened.
    std::map<int, int> controls;

    CaptureCodec codec = CaptureCodec::Mjpeg;
    int quality = 75; // 1 (smallest file) .. 100 (best picture)

    bool includeAudio = true;
    int sampleRate = 44100;
    int channels = 2;
};

// The encoder's name for a codec choice ("mjpeg", "mpeg4") and how the window names it.
const char* CaptureCodecEncoder(CaptureCodec codec);
const char* CaptureCodecName(CaptureCodec codec);

} // namespace rb::media
