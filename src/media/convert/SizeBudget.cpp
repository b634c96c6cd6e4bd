/*
 * Estimates and enforces an output size limit. Before encoding, the static helpers turn a limit,
 * the range's length, the frame rate and the sound's share into a video bitrate. While writing, a
 * SizeBudget projects the final size packet by packet in Admit, using the header size from
 * SetHeaderBytes once it is set.
 */
#include "SizeBudget.h"

#include <algorithm>
#include <cmath>

namespace rb::media {

// Any other muxer gets the struct's defaults: 3%, 32 bytes per packet, and 16 KB at each end.
ContainerOverhead OverheadFor(const std::string& m) {
    // AVI: chunk header, padding and two index entries per packet; the header reserves room
    // for the large-file index. MP4 family: sample tables at the end. MPEG: pack and PES
    // headers every 2 KB. ASF: payload headers and padded fixed-size packets.
    if (m == "avi") return {0.0, 34, 16384, 4096};
    if (m == "mov" || m == "mp4" || m == "3gp" || m == "3g2") return {0.0, 24, 4096, 16384};
    if (m == "mpeg" || m == "vob") return {0.03, 16, 4096, 4096};
    if (m == "asf") return {0.03, 40, 8192, 8192};
    if (m == "flv") return {0.0, 20, 2048, 1024};
    if (m == "swf") return {0.0, 20, 2048, 1024};
    if (m == "ogg") return {0.02, 4, 16384, 4096};
    if (m == "adts") return {0.0, 8, 1024, 1024};
    if (m == "mp3" || m == "mp2" || m == "ac3" || m == "wav") return {0.0, 0, 4096, 1024};
    return {};
}

SizeBudget::SizeBudget(int64_t limitBytes, ContainerOverhead overhead)
    : m_limit(limitBytes), m_overhead(overhead), m_header(overhead.header) {}

// The same sum Admit tests, for the packets counted so far, with the share rounded up.
int64_t SizeBudget::Projected() const {
    return m_header + m_payload + static_cast<int64_t>(std::ceil(m_payload * m_overhead.share)) +
           m_packets * m_overhead.perPacket + m_overhead.trailer;
}

bool SizeBudget::Admit(int64_t packetBytes) {
    // Without a limit nothing is counted, so Projected stays at header plus trailer.
    if (m_limit <= 0) return true;
    // A refused packet leaves the counts unchanged. Example with MPEG overhead, a 1,000,000-byte
    // limit and 900,000 bytes in 400 packets, then a 20,000-byte packet: 4096 + 920000 + 27600 +
    // 6416 + 4096 = 962,208, so it is admitted.
    const int64_t payload = m_payload + packetBytes;
    const int64_t projected = m_header + payload +
                              static_cast<int64_t>(std::ceil(payload * m_overhead.share)) +
                              (m_packets + 1) * m_overhead.perPacket + m_overhead.trailer;
    if (projected > m_limit) return false;
    m_payload = payload;
    ++m_packets;
    return true;
}

int64_t SizeBudget::VideoBitrateFor(int64_t limitBytes, const ContainerOverhead& ov, double seconds,
                                    int64_t audioBps, double packetsPerSecond) {
    if (seconds <= 0) return 0;
    // Example: a 10,000,000-byte mp4 over 100 s with 128 kbit/s sound and 68 packets/s gives
    // framing 183,680 and payload 9,816,320, then 72,248,115 − 12,800,000 bits, about 594,481
    // bit/s.
    const double framing = ov.header + ov.trailer + ov.perPacket * packetsPerSecond * seconds;
    const double payloadBytes = (limitBytes - framing) / (1.0 + ov.share);
    // One-pass rate control overshoots on short and busy pieces; 8% keeps it inside.
    const double bits = payloadBytes * 8.0 * 0.92 - double(audioBps) * seconds;
    return static_cast<int64_t>(bits / seconds);
}

int64_t SizeBudget::VideoBitrateForLimit(int64_t limitBytes, const std::string& muxer, double seconds,
                                         double fps, const SoundShare& sound) {
    if (limitBytes <= 0 || seconds <= 0) return 0;
    // Sound packets are added to fps so the framing counts both streams' packets.
    const int64_t budget = VideoBitrateFor(limitBytes, OverheadFor(muxer), seconds, sound.bitsPerSecond,
                                           fps + sound.packetsPerSecond);
    return std::max<int64_t>(budget, 16000);
}

SoundShare SizeBudget::SoundShareOf(const AVCodecContext* encoder, const AVCodecParameters* copied) {
    SoundShare share;
    if (encoder) {
        share.bitsPerSecond = encoder->bit_rate > 0 ? encoder->bit_rate : 0;
        // A frame size of 0 assumes 50 packets a second.
        share.packetsPerSecond =
            encoder->frame_size > 0 ? double(encoder->sample_rate) / encoder->frame_size : 50.0;
    } else if (copied) {
        // Copied sound without a bitrate is taken as uncompressed, e.g. 16 × 48000 × 2 =
        // 1,536,000; packetsPerSecond stays 0.
        share.bitsPerSecond = copied->bit_rate > 0 ? copied->bit_rate
                                                   : int64_t(av_get_bits_per_sample(copied->codec_id)) *
                                                         copied->sample_rate * copied->ch_layout.nb_channels;
    }
    return share;
}

} // namespace rb::media
