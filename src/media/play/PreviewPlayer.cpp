#include "PreviewPlayer.h"

#include "PictureThread.h"
#include "PlaybackState.h"
#include "PreviewReader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>

namespace rb::media {

namespace {

std::atomic<int> g_liveFiles{0};

} // namespace

// One play: its shared state, its reader and its picture thread.
struct PreviewPlayer::Session {
    // Counts the file while its libav objects live: declared first, so it goes last.
    struct LiveCount {
        LiveCount() { ++g_liveFiles; }
        ~LiveCount() { --g_liveFiles; }
    } liveCount;

    Session(PictureTarget* picture, SoundOutput* sound, std::string path, PreviewOptions options,
            PreviewEvents events)
        : shared(sound), reader(shared, pictures, picture, std::move(path), options, std::move(events)),
          pictures(shared, picture, options) {}

    // The picture thread ends before anything it uses goes.
    ~Session() { pictures.Join(); }

    PlaybackState shared;
    // The reader opens the picture thread's decoder; the picture thread's libav objects go
    // before the reader's file does.
    PreviewReader reader;
    PictureThread pictures;
};

PreviewPlayer::PreviewPlayer(PictureTarget* picture, SoundOutput* sound)
    : m_picture(picture), m_sound(sound) {}

PreviewPlayer::~PreviewPlayer() {
    Stop();
}

int PreviewPlayer::Play(const std::string& path, PreviewOptions options, PreviewEvents events,
                        job::Deliver deliver) {
    Stop();
    auto s = std::make_shared<Session>(m_picture, m_sound, path, options, std::move(events));
    try {
        s->pictures.Start();
    } catch (const std::system_error&) {
        return -1;
    }
    // The reader holds the session too: should it be let go, stuck in the system, what it
    // holds goes when the system lets it return.
    job::Work work;
    work.body = [s](job::Run& run) { return s->reader.Run(run); };
    work.unfinished = [] {};
    bool started = false;
    try {
        started = m_job.Start(std::move(work), std::move(deliver)) != 0;
    } catch (const std::system_error&) {
    }
    if (!started) {
        s->shared.RequestQuit();
        s->pictures.Join();
        return -1;
    }
    m_session = std::move(s);
    return 0;
}

int PreviewPlayer::GetState() const {
    return m_session ? m_session->shared.state.load() : Stopped;
}

void PreviewPlayer::TogglePause() {
    if (!m_session) return;
    PlaybackState& s = m_session->shared;
    {
        std::lock_guard lk(s.m);
        if (s.state == Playing) {
            s.clock.Pause();
            s.state = Paused;
            s.paused = true;
        } else if (s.state == Paused) {
            s.state = Playing;
            s.paused = false;
            s.clock.Resume();
        }
    }
    s.cv.notify_all();
}

void PreviewPlayer::Seek(double seconds) {
    if (!m_session) return;
    PlaybackState& s = m_session->shared;
    {
        std::lock_guard lk(s.m);
        if (s.state == Stopped) return;
        const double length = s.length;
        s.seekTo = std::max(0.0, length > 0 ? std::min(seconds, length) : seconds);
        s.seekWanted = true;
        s.position = s.seekTo;
    }
    s.cv.notify_all();
}

void PreviewPlayer::Stop() {
    if (!m_session) return;
    const std::shared_ptr<Session> s = std::move(m_session);
    s->shared.RequestQuit();
    // Nothing of the run is delivered from here on; the reader gets the grace to end, and is
    // let go when the system holds it longer (a file on a drive that stopped answering).
    m_job.Stop();
    s->pictures.Join();
    s->shared.CloseSound();
}

int PreviewPlayer::LengthSeconds() const {
    return m_session ? int(std::lround(m_session->shared.length.load())) : 0;
}

double PreviewPlayer::Position() const {
    return m_session ? m_session->shared.position.load() : 0;
}

int PreviewPlayer::PositionSeconds() const {
    return int(std::floor(Position() + 1e-6));
}

bool PreviewPlayer::OpenFailed() const {
    return m_session && m_session->shared.openFailed;
}

bool PreviewPlayer::HasPicture() const {
    return m_session && m_session->shared.hasPicture;
}

bool PreviewPlayer::HasSound() const {
    return m_session && m_session->shared.hasSound;
}

PreviewStats PreviewPlayer::GetStats() const {
    PreviewStats st;
    if (m_session) {
        st.shown = m_session->shared.shown;
        st.dropped = m_session->shared.dropped;
    }
    return st;
}

int PreviewPlayer::LiveFiles() {
    return g_liveFiles;
}

} // namespace rb::media
