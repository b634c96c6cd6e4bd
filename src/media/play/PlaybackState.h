#pragma once
// Inside rb_media only: what one play of the preview player shares between its reader, its
// picture thread and the window's calls. The atomics may be read from anywhere; everything
// else is read and written under `m`, and `cv` tells every waiter that something changed.
#include "media/av/MediaInternal.h"

#include "PlayClock.h"
#include "PreviewPlayer.h"
#include "media/av/Libav.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace rb::media {

struct PlaybackState {
    // A picture packet on its way from the reader to the picture thread, or a mark in the
    // queue: a seek happened (flush the decoder), or the file was read to its end.
    struct QueuedPacket {
        enum Kind { Data, Flush, End } kind = Data;
        av::PacketPtr packet;
        double seconds = NAN;
    };

    explicit PlaybackState(SoundOutput* sound) : sound(sound), clock(sound) {}

    // Asks both threads to end; they look at `quit` between steps, and libav's interrupt
    // callback looks at it inside reads.
    void RequestQuit() {
        {
            std::lock_guard lk(m);
            quit = true;
        }
        cv.notify_all();
    }

    // The sound output is closed once: by the reader at the end of the file, or by Stop once the
    // reader has ended or been let go (it is then stuck in a read, away from the output).
    void CloseSound() {
        std::lock_guard lk(m);
        if (!soundOpened || soundClosed) return;
        soundClosed = true;
        sound->Close();
    }

    // The media time the queued picture packets cover, under m.
    double QueuedPictureSpan() const {
        if (packets.empty()) return 0;
        const double a = packets.front().seconds, b = packets.back().seconds;
        if (std::isnan(a) || std::isnan(b) || b < a) return packets.size() / 25.0;
        return b - a;
    }

    SoundOutput* const sound;

    // ---- read from anywhere
    std::atomic<bool> quit{false};
    std::atomic<int> state{PreviewPlayer::Playing};
    std::atomic<double> length{0};
    std::atomic<double> position{0};
    std::atomic<bool> openFailed{false};
    std::atomic<bool> hasPicture{false};
    std::atomic<bool> hasSound{false};
    std::atomic<int64_t> shown{0};
    std::atomic<int64_t> dropped{0};

    // ---- shared under m
    std::mutex m;
    std::condition_variable cv;
    std::deque<QueuedPacket> packets;
    size_t packetBytes = 0;
    bool opened = false;
    bool paused = false;
    bool seekWanted = false;
    double seekTo = 0;
    uint64_t serial = 0; // one more at every seek
    double target = 0;   // where the pictures of the current serial start
    bool showOne = false;
    bool pictureDone = false;
    double pictureEnd = 0; // the end of the last picture drawn
    PlayClock clock;
    bool soundOpened = false;
    bool soundClosed = false;
};

} // namespace rb::media
