#pragma once
// Inside rb_media only: writing a container. Open creates the file (the abort flag ends a
// write that blocks); streams are added from encoders or copied from a source; the header,
// the packets (interleaved by time) and the trailer follow. Where the file goes, and whether
// it stays, is the caller's (OutputFile's temporary name and rename, for the converter).
#include "media/av/Libav.h"

#include <atomic>
#include <memory>
#include <string>

namespace rb::media {

class Encoder;

class Muxer {
public:
    Muxer() = default;
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    // Sets up the container and creates the file; libav's error number, 0 when open.
    int Open(const AVOutputFormat* format, const std::string& path, const std::atomic<bool>* abort);
    AVFormatContext* Context() const { return m_oc.get(); }
    // The container keeps the codecs' headers once, at its start: encoders are to be opened
    // with a global header.
    bool WantsGlobalHeader() const;

    // A stream for the packets of an open encoder, with its parameters and coded side data;
    // nullptr with `err` set on failure.
    AVStream* AddStream(const Encoder& encoder, int* err);
    // A stream that copies a source's stream as it is: `parameters` are the source's (or a
    // bitstream filter's), the source's stream-level side data (its display matrix) comes
    // along; the container picks its own codec tag. nullptr with `err` set on failure.
    AVStream* AddCopy(const AVStream* source, const AVCodecParameters* parameters, int* err);

    // A tag of the file; an empty value is left out.
    void SetTag(const char* key, const std::string& value);
    // Gives every stream the file's tags (Ogg keeps its comments in each stream's header).
    void CopyTagsToStreams();

    int WriteHeader();
    // Writes a packet whose stream_index and timestamps (in its stream's time base) are set.
    // The packet is left blank.
    int Write(AVPacket* packet);
    // Bytes written so far.
    int64_t Position() const;
    // The system's error of the file (a full disk), 0 when it has given none.
    int FileError() const;
    // Writes the trailer and closes the file; the first error of the two, the system's own
    // reason preferred.
    int Finish();

private:
    struct OutputDeleter {
        void operator()(AVFormatContext* oc) const;
    };
    std::unique_ptr<AVFormatContext, OutputDeleter> m_oc;
};

} // namespace rb::media
