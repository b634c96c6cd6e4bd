#pragma once
// Inside rb_media only: which streams a conversion writes and what becomes of each. The
// source's main picture and sound are left out, copied as they are or decoded and encoded,
// as EncoderChoice decides for the settings and the container.
#include "media/av/MediaInternal.h"

#include "ConvertSettings.h"
#include "ConvertStream.h"
#include "EncoderChoice.h"
#include "media/av/Libav.h"

#include <map>
#include <memory>
#include <vector>

namespace rb::media {

class ConvertReporter;
class Demuxer;

class StreamPlan {
public:
    StreamPlan(const ConvertSettings& settings, ConvertReporter& report);

    // Chooses the streams for the container `format` and opens the decoders of the encoded
    // ones; false once the conversion cannot go on, which has been reported.
    bool Make(const AVOutputFormat* format, const Demuxer& in);

    std::vector<std::unique_ptr<ConvertStream>>& Streams() { return m_streams; }
    const std::vector<std::unique_ptr<ConvertStream>>& Streams() const { return m_streams; }
    // The stream that takes the source's stream `index`, nullptr for one left out.
    ConvertStream* ForInput(int index) const;
    // The source's picture when it is copied as it is, else nullptr.
    const AVStream* CopiedPicture() const;
    // The sound stream, nullptr when there is none.
    const ConvertStream* Sound() const;
    // Once the output's streams are added: its sound is AC-3.
    bool WritesAc3() const;

    // Sound first, for setting up: its bitrate is known when a size limit sets the picture's.
    void PutSoundFirst();
    // The picture first, for the file: players expect it there.
    void PutPictureFirst();

private:
    bool keep(const Demuxer& in, int index, bool video);
    bool add(EncoderChoice choice, bool video, AVStream* ist);
    bool openDecoders(const Demuxer& in);

    const ConvertSettings& m_s;
    ConvertReporter& m_report;
    const AVOutputFormat* m_format = nullptr;
    std::vector<std::unique_ptr<ConvertStream>> m_streams;
    std::map<int, ConvertStream*> m_byInput;
};

} // namespace rb::media
