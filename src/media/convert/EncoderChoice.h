#pragma once
// Inside rb_media only: what becomes of the source's picture or sound in the chosen container:
// left out, copied as it is, or encoded with the first of the settings' encoders this build
// has (the container's own kind of PCM standing in for one it cannot hold). The choice comes
// with the warnings to give and, when the conversion cannot go on, the error.

#include "media/av/MediaInternal.h"

#include "ConvertSettings.h"
#include "media/av/Libav.h"

#include <string>
#include <vector>

namespace rb::media {

struct EncoderChoice {
    bool keep = false; // the stream goes into the output
    bool copy = false; // ... as it is
    const AVCodec* encoder = nullptr;
    std::string label;              // the codec as messages name it
    std::vector<std::string> notes; // warnings, in the order they are given
    int errorCode = 0;              // not 0: the conversion cannot go on, for `error`
    std::string error;
};

// For the source's stream `source` (its main picture or sound stream), or nullptr for a stream
// the conversion makes itself (always encoded).
EncoderChoice ChooseVideoEncoder(const VideoSettings& wanted, const ContainerSettings& container,
                                 const AVOutputFormat* format, const AVStream* source);
EncoderChoice ChooseAudioEncoder(const AudioSettings& wanted, const ContainerSettings& container,
                                 const AVOutputFormat* format, const AVStream* source);

} // namespace rb::media
