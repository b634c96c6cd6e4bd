#pragma once
// The preview player: plays one file into a picture target and a sound output. Reading and
// sound decoding run on one thread, picture decoding and drawing on another; the sound output
// is the clock the pictures follow, and without one (no device) the wall clock is. Every call
// here returns at once: opening the file happens on the player's thread, and a file that
// cannot be opened leaves the picture black and the player stopped, without a word.
//
// Play, TogglePause, Seek and Stop are called from one thread (the window's); the state,
// length and position may be read from any.
#include "PreviewOutputs.h"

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

// Called on the preview player's threads; they must not call back into the player.
struct PreviewEvents {
    std::function<void(bool opened)> opened;
    std::function<void()> ended; // the end of the file was played (not at Stop)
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
    int Play(const std::string& path, PreviewOptions options = {}, PreviewEvents events = {});
    int GetState() const;
    // Pauses a playing file and resumes a paused one.
    void TogglePause();
    // Goes to the key frame before `seconds`, then decodes forward to it; a paused player
    // shows the picture of the new place and stays paused.
    void Seek(double seconds);
    // Stops and waits for the player's threads; every libav object of the file is freed when
    // it returns. The picture keeps the last frame drawn.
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
    std::unique_ptr<Session> m_session;
};

} // namespace rb::media
