#pragma once
// Keeping an output under a size limit. Before the work starts the video bitrate is chosen so
// that the whole range fits beside the sound and the container's own bytes; while packets are
// written the budget projects the final size (payload, per-packet framing, indexes written at
// the end) and refuses the first packet that would cross the limit, so the file can still be
// closed properly under it.
#include "media/av/MediaInternal.h"

#include "media/av/Libav.h"

#include <cstdint>
#include <string>

namespace rb::media {

// What a container adds to the payload: a share of it, bytes per packet (headers, index
// entries), and bytes at the start and at the end.
struct ContainerOverhead {
    double share = 0.03;
    int perPacket = 32;
    int header = 16384;
    int trailer = 16384;
};

ContainerOverhead OverheadFor(const std::string& muxer);

// What the sound takes beside the picture: bits and packets per second.
struct SoundShare {
    int64_t bitsPerSecond = 0;
    double packetsPerSecond = 0;
};

class SizeBudget {
public:
    SizeBudget() = default;
    SizeBudget(int64_t limitBytes, ContainerOverhead overhead);

    bool Active() const { return m_limit > 0; }
    int64_t Limit() const { return m_limit; }
    // The real header size once it is written (replaces the guess).
    void SetHeaderBytes(int64_t bytes) { m_header = bytes; }
    // True, and the packet counted, while the projected file stays within the limit.
    bool Admit(int64_t packetBytes);
    int64_t Projected() const;

    // Video bits per second that fill `limitBytes` over `seconds` beside sound of `audioBps`,
    // with `packetsPerSecond` packets of all streams; keeps a margin for the encoder's rate
    // control. May be zero or negative when the sound alone does not fit.
    static int64_t VideoBitrateFor(int64_t limitBytes, const ContainerOverhead& overhead, double seconds,
                                   int64_t audioBps, double packetsPerSecond);
    // The picture's bits per second for a size limit: the whole range of `seconds` at `fps`
    // fits in `limitBytes` of the `muxer`'s container beside `sound`. 0 without a limit or a
    // range's length; never below 16 kbit/s, where the limit itself cuts the file.
    static int64_t VideoBitrateForLimit(int64_t limitBytes, const std::string& muxer, double seconds,
                                        double fps, const SoundShare& sound);
    // The share of sound made by the open `encoder`, or else copied as `copied` is; none for
    // neither.
    static SoundShare SoundShareOf(const AVCodecContext* encoder, const AVCodecParameters* copied);

private:
    int64_t m_limit = 0;
    ContainerOverhead m_overhead;
    int64_t m_header = 0;
    int64_t m_payload = 0;
    int64_t m_packets = 0;
};

} // namespace rb::media
