#pragma once
// Inside rb_media only: the preview player's picture thread. It decodes the picture packets the
// reader queues and draws each picture when the clock reaches it, or at once when the player
// is not paced. It is the player's own thread: it waits only on the play's state, never on the
// system, so a stop joins it at once.
#include "media/av/MediaInternal.h"

#include "PictureScaler.h"
#include "PreviewPlayer.h"
#include "media/pipeline/Decoder.h"
#include "media/pipeline/FilterGraph.h"

#include <thread>
#include <vector>

namespace rb::media {

class Demuxer;
struct PlaybackState;

class PictureThread {
public:
    PictureThread(PlaybackState& state, PictureTarget* picture, PreviewOptions options);
    ~PictureThread(); // joins
    PictureThread(const PictureThread&) = delete;
    PictureThread& operator=(const PictureThread&) = delete;

    // Starts the thread, which waits until the reader has opened the file; throws
    // std::system_error when it cannot start.
    void Start();
    void Join();

    // Called by the reader while it opens the file, before the state says it is open: opens
    // the decoder of the picture stream. False when it cannot be decoded.
    bool Open(const Demuxer& in, int streamIndex, double fileStart);

private:
    void loop();
    double frameDuration(const AVFrame* f) const;
    const AVFrame* turnUpright(const AVFrame* f);
    bool drawWhenDue(AVFrame* f, uint64_t serial, double target, bool& first);

    PlaybackState& m_state;
    PictureTarget* m_picture;
    PreviewOptions m_opt;
    double m_fileStart = 0; // the time of the file's first packet
    Decoder m_decoder;
    AVRational m_streamAspect{0, 1};
    PictureScaler m_scaler;
    // A phone's picture is turned upright the way the converter turns it: by the filters its
    // display matrix asks for, in a graph made for the frames' format.
    std::vector<FilterStep> m_turn;
    bool m_quarterTurn = false;
    FilterGraph m_turnGraph;
    VideoFrameFormat m_turnInput;
    bool m_turnFailed = false;
    av::FramePtr m_turned;
    std::thread m_thread;
};

} // namespace rb::media
