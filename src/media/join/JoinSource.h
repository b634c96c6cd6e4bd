#pragma once
// Inside rb_media only: the items of a join as one source of decoded frames, for one encode
// of the joined output. Each item is opened in its turn, decoded and brought to the output's
// frame (its picture scaled once from its own shape into the output's picture area, black
// around only where the shapes differ), frame rate and sound format, and its frames follow
// the item before on one timeline:
//
// - an item lasts as long as the longer of its picture and its sound; the shorter is padded
//   (the last picture held, silence), so picture and sound stay in step;
// - the seams fall on the sums of the items' lengths, rounded once on the whole: the joined
//   output lasts the sum of its items to within one frame (one sample of sound), with no
//   frame held and no silence added at a seam.
//
// Items that continue one recording (the parts of an MPEG program or transport stream cut
// where a camera or a disc cut them: the same streams, their times running on) are read as
// one, their bytes one after the other, so the seams between them vanish. A user may ask for
// that (JoinEntry::asOne); otherwise it is found from the streams.
#include "media/av/MediaInternal.h"

#include "JoinList.h"
#include "media/convert/ConvertSettings.h"
#include "media/convert/JoinedTimeline.h"
#include "media/pipeline/Decoder.h"
#include "media/pipeline/Demuxer.h"
#include "media/pipeline/FilterGraph.h"
#include "media/pipeline/FrameSource.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rb::media {

// What an item's file holds, as far as telling whether one continues another.
struct PartInfo {
    std::string format; // libavformat's name of the container
    struct Stream {
        int type = 0, codec = 0, width = 0, height = 0, sampleRate = 0, channels = 0;
        bool operator==(const Stream&) const = default;
    };
    std::vector<Stream> streams; // its pictures and sounds, in order
    double start = 0, end = 0;   // its first and last times, in seconds of its own clock
    bool hasRange = false;
};

// Whether `next` goes on with the recording `previous` belongs to. Without `asked`, only
// MPEG program and transport streams whose times run on across the cut count; asked, any
// parts with the same streams do. `why` tells a user why parts that look alike do not.
bool ContinuesRecording(const PartInfo& previous, const PartInfo& next, bool asked, std::string* why);

class JoinSource : public FrameSource {
public:
    // `notify` takes the lines the log shows about the items (which are read as one).
    JoinSource(const ConvertSettings& settings, const AVOutputFormat* format,
               std::function<void(const std::string&)> notify);
    ~JoinSource() override;

    // Opens every item to learn what it holds, and plans the reading; false with Error()
    // naming the item that cannot be opened.
    bool Open(const std::vector<JoinEntry>& entries, const std::atomic<bool>* abort);
    // The items as they are read: groups of one item, or of the parts of one recording.
    const std::vector<std::vector<size_t>>& Groups() const { return m_groups; }

    bool HasVideo() const override { return m_wantVideo; }
    bool HasAudio() const override { return m_wantAudio; }
    VideoFrameFormat VideoFormat() const override { return m_video; }
    AudioFrameFormat AudioFormat() const override { return m_audio; }
    double DurationSeconds() const override { return m_seconds; }
    int Read(AVFrame* frame, bool* video) override;
    // Only the start: a join is read once, from its beginning.
    int SeekTo(double seconds) override;
    const std::string& Error() const override { return m_error; }

private:
    struct Item;
    int openItem(size_t group);
    int step();
    int finishItem();
    void take(int kind, av::FramePtr frame);
    void emit(int kind, av::FramePtr frame);
    int pad(int kind, int64_t upTo);
    std::string itemName(size_t index) const;

    const ConvertSettings& m_s;
    const AVOutputFormat* m_format = nullptr;
    std::function<void(const std::string&)> m_notify;
    const std::atomic<bool>* m_abort = nullptr;
    std::vector<JoinEntry> m_entries;
    std::vector<std::vector<size_t>> m_groups;
    std::vector<bool> m_restarts; // per group: its parts' times start again, to be mended

    bool m_wantVideo = false, m_wantAudio = false;
    VideoFrameFormat m_video;
    AudioFrameFormat m_audio;
    double m_seconds = 0;

    // The reading.
    size_t m_next = 0; // the group to open next
    std::unique_ptr<Item> m_item;
    double m_timeline = 0;                 // where the items read so far end, in seconds
    int64_t m_out[2] = {0, 0};             // frames and samples given out so far
    av::FramePtr m_last;                   // the last picture given out, to hold
    av::FramePtr m_black;                  // for an item without a picture
    std::deque<av::FramePtr> m_pending[2]; // made, not yet read
    int m_failed = 0;
    std::string m_error;
};

} // namespace rb::media
