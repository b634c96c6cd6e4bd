#pragma once
// Inside rb_media only: the preview player's reader, the work of its run (jobcontract/Job.h). It opens
// the file, reads its packets, queues the picture packets for the picture thread, decodes the
// sound and writes it out, carries out seeks and sees the end. Once the play's `quit` is set it
// touches neither output: a reader let go while the system held it in a read finds the outputs
// gone when it comes back.
#include "media/av/MediaInternal.h"

#include "PreviewPlayer.h"
#include "media/pipeline/Decoder.h"
#include "media/pipeline/Demuxer.h"
#include "media/pipeline/FilterGraph.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace rb::media {

class PictureThread;
struct PlaybackState;

class PreviewReader {
public:
    PreviewReader(PlaybackState& state, PictureThread& pictures, PictureTarget* picture, std::string path,
                  PreviewOptions options, PreviewEvents events);
    PreviewReader(const PreviewReader&) = delete;
    PreviewReader& operator=(const PreviewReader&) = delete;

    // Runs on the run's worker and returns its done event.
    job::Event Run(job::Run& run);

private:
    // Sound in the output's format, waiting to be written.
    struct SoundChunk {
        std::vector<int16_t> samples;
        size_t taken = 0; // frames written
        double seconds = 0;
    };

    bool openFile();
    void doSeek(double t);
    bool atEnd();
    void decodeSound(const AVPacket* packet);
    bool buildSoundGraph(const AudioFrameFormat& f);
    void filterSound(AVFrame* frame);
    void pullSound();
    void takeSound(const AVFrame* out);
    void pumpSound();

    PlaybackState& m_state;
    PictureThread& m_pictures;
    PictureTarget* m_picture;
    SoundOutput* m_sound;
    std::string m_path;
    PreviewOptions m_opt;
    PreviewEvents m_events;

    Demuxer m_in;
    int m_pictureIndex = -1;
    int m_soundIndex = -1;
    Decoder m_soundDecoder;
    FilterGraph m_soundGraph;
    AudioFrameFormat m_graphInput;
    bool m_graphBuilt = false;
    int m_rate = 0;
    int m_channels = 0;
    std::deque<SoundChunk> m_pending;
    size_t m_pendingFrames = 0;
    double m_soundDecodedUntil = 0;
    double m_soundTarget = 0;
    double m_fileStart = 0; // the time of the file's first packet
};

} // namespace rb::media
