#pragma once
// Inside rb_media only: the timestamps of a file made of MPEG program streams appended one
// after another, each begun at a time of its own, read as one timeline.
//
// Every appended file holds the same streams, each of which runs without a gap inside it, and
// its picture and sound begin together and end together. So a stream whose next packet does
// not follow the one before (by more than half a packet's length, either way) has met the
// next file: that file's packets of the stream are moved by the jump, and so on to the end.
// Each stream keeps its own count, since a reader may hand out a stream's last packet of one
// file after another stream's first of the next; the counts come out the same, because the
// files' streams end together. The files' own starting times do not matter.
#include "media/av/MediaInternal.h"

#include "media/av/Libav.h"

#include <map>

namespace rb::media {

class JoinedTimeline {
public:
    // Moves the packet's timestamps onto the one timeline; packets come in the order read.
    void Mend(AVPacket* pkt);
    // How many jumps were taken out so far.
    int Joins() const { return m_joins; }

private:
    struct Track {
        int64_t last = AV_NOPTS_VALUE; // the stream's last packet's time, mended
        int64_t step = 0;              // a packet's length, from the last one that told it
        int64_t shift = 0;             // added to the stream's timestamps from here on
    };
    std::map<int, Track> m_tracks;
    int m_joins = 0;
};

} // namespace rb::media
