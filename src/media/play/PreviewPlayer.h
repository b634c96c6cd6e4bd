#pragma once
// The preview player: plays one file into a picture target and a sound output. Each Play is a
// run under the job contract (jobcontract/Job.h): its worker opens the file, reads it, decodes the
// sound and writes it out; its events come one at a time, in order, and none after Stop. The
// pictures are decoded and drawn on a thread of the player's own, which waits on the clock and
// on the reader, never on the system. The sound output is the clock the pictures follow, and
// without one (no device) the wall clock is. Every call here returns at once but Stop, which
// waits for the reader no longer than the contract's grace: a reader that the system holds in
// a read (a drive that stopped answering) is let go, and touches neither output again. A file
// that cannot be opened leaves the picture black and the player stopped, without a word.
//
// Play, TogglePause, Seek and Stop are called from one thread (the window's); the state,
// length and position may be read from any.
#include "PreviewOutputs.h"
#include "jobcontract/Job.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace rb::media {

struct PreviewOptions {
    // False: every picture is drawn as soon as it is decoded and the sound is decoded
    // and left unheard; for measuring how fast the player decodes.
    bool paced = true;
    // Picture decoder threads; 0 uses every core.
    int threads = 0;
};

// The events of one Play. Without a deliver function they are called on the player's reader,
// and must not call back into the player; with one, they are handed to it (to be posted to the
// window's thread, say). None comes after Stop or the next Play.
struct PreviewEvents {
    std::function<void(bool opened)> opened;
    std::function<void()> ended; // the end of the file was played: the run's done event
    std::function<void()> gone;  // the file went from the disk while it played: the done event
};

struct PreviewStats {
    int64_t shown = 0;   // pictures drawn
    int64_t dropped = 0; // pictures decoded but passed over, being late
};

class PreviewPlayer {
public:
    // The numbers the player's state has always had: 1 playing, 2 paused, 0 stopped.
    enum State : int { Stopped = 0, Playing = 1, Paused = 2 };

    // `sound` may be null: the player then runs on the wall clock. Both outputs must outlive
    // the player (or the next Stop).
    PreviewPlayer(PictureTarget* picture, SoundOutput* sound);
    ~PreviewPlayer(); // stops
    PreviewPlayer(const PreviewPlayer&) = delete;
    PreviewPlayer& operator=(const PreviewPlayer&) = delete;

    // Plays the file from its start, stopping what played before. 0 when the player's
    // threads started (the file is opened by them), -1 when they could not.
    int Play(const std::string& path, PreviewOptions options = {}, PreviewEvents events = {},
             job::Deliver deliver = {});
    int GetState() const;
    // Pauses a playing file and resumes a paused one.
    void TogglePause();
    // Goes to the key frame before `seconds`, then decodes forward to it; a paused player
    // shows the picture of the new place and stays paused.
    void Seek(double seconds);
    // Stops: nothing of the file reaches the outputs or the events any more, and every libav
    // object of it is freed when this returns, unless the system holds the reader in a read
    // (then they go when it lets the reader return). The picture keeps the last frame drawn.
    void Stop();

    // The length of the file and the place reached, in whole seconds (0 until known).
    int LengthSeconds() const;
    int PositionSeconds() const;
    double Position() const;
    bool OpenFailed() const;
    bool HasPicture() const;
    bool HasSound() const;
    PreviewStats GetStats() const;

    // Files whose libav objects are still alive, over every player of the process.
    static int LiveFiles();

private:
    struct Session;
    PictureTarget* m_picture;
    SoundOutput* m_sound;
    std::shared_ptr<Session> m_session;
    job::Job m_job; // the reader's run
};

} // namespace rb::media
