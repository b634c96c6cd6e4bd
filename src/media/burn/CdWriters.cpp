// CD writers through libburn: the scan, the disc's state and speeds, the tray, and an audio
// session burnt Track-At-Once, its progress polled as libburn's example program does.
#include "CdWriter.h"
#include "LibburnStates.h"

#include <libburn/libburn.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace rb::media::burn {

// libburn's C++ face puts its names in a namespace of their own.
using namespace ::burn;

namespace {

using namespace std::chrono_literals;

// Starts libburn once per process. Later calls reuse that outcome, so a failed start is never
// retried and every caller gets the same error.
bool StartLibburn(std::string* error) {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        started = burn_initialize() == 1;
        // Messages are fetched and shown by us, not printed on the terminal.
        if (started)
            burn_msgs_set_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"),
                                     const_cast<char*>("reelbatch : "));
    });
    if (!started && error) *error = "The CD writing library could not be started.";
    return started;
}

// The latest complaint libburn queued, or `fallback`.
std::string LastMessage(int* code, const std::string& fallback) {
    char text[4096] = {0};
    char severity[80] = {0};
    int os_errno = 0, c = 0;
    std::string last;
    // Drains the queue at the "SORRY" threshold, keeping only the last text and code. When nothing
    // was queued, `*code` is left untouched and the caller's default stands.
    while (burn_msgs_obtain(const_cast<char*>("SORRY"), &c, text, &os_errno, severity) > 0) {
        last = text;
        if (code) *code = c;
    }
    return last.empty() ? fallback : last;
}

// The drive list of one scan, given back when the last of its drives goes.
struct Scan {
    // Each CdWriter made from one scan shares this object and reads its drive handle from entry
    // `index`.
    burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    ~Scan() {
        if (infos) burn_drive_info_free(infos);
    }
};

// Vendor and product are fixed-size fields that need not end in a NUL. strnlen stops at their size
// and blank padding is cut, so "DVDRW   " becomes "DVDRW".
std::string Trimmed(const char* text, size_t size) {
    std::string s(text, strnlen(text, size));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Where the device is mounted, from the kernel's table; empty when it is not.
std::string MountPointOf(const std::string& device) {
    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string dev, dir;
        fields >> dev >> dir;
        // The first line whose device field equals the path exactly wins.
        if (dev == device) {
            // Blanks in the path are written as \040.
            std::string out;
            for (size_t i = 0; i < dir.size(); ++i) {
                // An escape is a backslash and three octal digits: "\040" is octal 40, that is 32,
                // a blank. A backslash with fewer characters after it is copied as is.
                if (dir[i] == '\\' && i + 3 < dir.size()) {
                    out += char(std::stoi(dir.substr(i + 1, 3), nullptr, 8));
                    i += 3;
                } else {
                    out += dir[i];
                }
            }
            return out;
        }
    }
    return std::string();
}

class CdWriter : public BurnDrive {
public:
    // `grabbed`: the drive came grabbed already (burn_drive_scan_and_grab).
    CdWriter(std::shared_ptr<Scan> scan, unsigned int index, TrackLayout layout = TrackLayout::Audio,
             bool grabbed = false)
        : m_scan(std::move(scan)), m_index(index), m_layout(layout), m_grabbed(grabbed) {
        const burn_drive_info& info = m_scan->infos[index];
        char adr[BURN_DRIVE_ADR_LEN] = {0};
        if (burn_drive_get_adr(&m_scan->infos[index], adr) > 0) m_path = adr;
        m_name = Trimmed(info.vendor, sizeof info.vendor) + " " + Trimmed(info.product, sizeof info.product) +
                 " (" + m_path + ")";
    }
    ~CdWriter() override { Release(); }

    std::string Name() const override { return m_name; }

    std::vector<int> Speeds() override {
        std::vector<int> speeds;
        if (!Grab()) return speeds;
        burn_speed_descriptor* list = nullptr;
        if (burn_drive_get_speedlist(drive(), &list) > 0 && list) {
            for (burn_speed_descriptor* d = list; d; d = d->next) {
                // The speeds for the disc that is in, when it told them; CD speeds only.
                if (d->write_speed <= 0 || d->write_speed > 60 * 176) continue;
                // A speed the list repeats is kept once, and the sort below puts them slowest
                // first.
                if (std::find(speeds.begin(), speeds.end(), d->write_speed) == speeds.end())
                    speeds.push_back(d->write_speed);
            }
            burn_drive_free_speedlist(&list);
        }
        std::sort(speeds.begin(), speeds.end());
        return speeds;
    }

    std::int64_t DiscSectors() override {
        if (!Grab()) return 0;
        // The capacity libburn reads for the medium, in 2048-byte blocks.
        const off_t bytes = burn_disc_available_space(drive(), nullptr);
        // Counts 2048-byte blocks, not 2352-byte audio sectors. The result is 0 when the drive
        // cannot be grabbed or no space is reported.
        return bytes > 0 ? std::int64_t(bytes / 2048) : 0;
    }
    std::int64_t FreeSectors() override {
        if (!Grab()) return 0;
        const burn_disc_status s = WaitForDisc();
        // Only a blank or appendable disc has room to give. Any other state, or one still unready
        // after the wait, counts as none.
        if (s != BURN_DISC_BLANK && s != BURN_DISC_APPENDABLE) return 0;
        const off_t bytes = burn_disc_available_space(drive(), nullptr);
        return bytes > 0 ? std::int64_t(bytes / 2048) : 0;
    }

    std::string State() override {
        if (!Grab()) return "The drive is in use by another program.";
        const burn_disc_status s = WaitForDisc();
        // Data goes on any medium that takes writing.
        if (m_layout == TrackLayout::Data)
            return s == BURN_DISC_BLANK || s == BURN_DISC_APPENDABLE
                       ? std::string()
                       : DiscStateText(DiscStatusOfLibburn(s), 0);
        int profile = 0;
        char name[80] = {0};
        // A profile libburn cannot tell is taken as 0, which DiscStateText lets through and judges
        // by status alone.
        if (burn_disc_get_profile(drive(), &profile, name) <= 0) profile = 0;
        return DiscStateText(DiscStatusOfLibburn(s), profile);
    }

    bool OpenTray() override {
        // Releasing with eject opens the tray; the next question grabs the drive again.
        if (!Grab()) return false;
        burn_drive_release(drive(), 1);
        m_grabbed = false;
        return true;
    }
    bool CloseTray() override {
        // A drive still held is left as it is. Otherwise it is grabbed with libburn's load
        // argument set.
        if (m_grabbed) return true;
        return Grab();
    }

    std::string BrowseFolder() override { return MountPointOf(m_path); }

    bool Burn(const std::vector<BurnTrack>& tracks, int speedKBs, BurnSink& sink,
              const std::atomic<bool>& abort) override {
        // Codes sent to the sink: 1 for a drive held elsewhere, 3 for an unsuitable disc, errno
        // for an unreadable track, and 2 or libburn's own code for a failed write.
        if (!Grab()) {
            sink.Error(1, "The drive " + m_path + " is in use by another program.");
            return false;
        }
        // No disc, a written one, a DVD: said in the window's words before libburn tries.
        if (const std::string why = State(); !why.empty()) {
            sink.Error(3, why);
            return false;
        }
        burn_disc* disc = burn_disc_create();
        burn_session* session = burn_session_create();
        burn_disc_add_session(disc, session, BURN_POS_END);
        const bool audio = m_layout == TrackLayout::Audio;
        bool ok = true;
        for (const BurnTrack& t : tracks) {
            // The last sector is filled with silence, and whole sectors of it follow a track
            // shorter than four seconds.
            const std::int64_t soundSectors = (t.dataBytes + kSectorBytes - 1) / kSectorBytes;
            // Example: a one-second track of 176400 bytes fills exactly 75 sectors and
            // TrackSectors gives 300, so 225 × 2352 = 529200 bytes of silence follow. Data tracks
            // get no tail.
            const std::int64_t tail = audio ? (TrackSectors(t.dataBytes) - soundSectors) * kSectorBytes : 0;
            // The file is moved to dataOffset so the source below reads only the dataBytes of
            // sound from there.
            const int fd = ::open(t.path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::lseek(fd, off_t(t.dataOffset), SEEK_SET) < 0) {
                const int error = errno;
                if (fd >= 0) ::close(fd);
                sink.Error(error, "Cannot read the track " + t.path + ": " + std::strerror(error));
                ok = false;
                break;
            }
            // From here libburn owns the descriptor: it closes it when the source goes, with the
            // disc below. Closing it here as well could close a file that another thread opened
            // under the same number meanwhile.
            burn_source* src = burn_fd_source_new(fd, -1, off_t(t.dataBytes));
            // No source was made, so the descriptor is still this function's to close.
            if (!src) {
                ::close(fd);
                sink.Error(ENOMEM, "Cannot read the track " + t.path + ": " + std::strerror(ENOMEM));
                ok = false;
                break;
            }
            burn_track* track = burn_track_create();
            burn_track_define_data(track, 0, int(tail), 1, audio ? BURN_AUDIO : BURN_MODE1);
            burn_track_set_source(track, src);
            burn_session_add_track(session, track, BURN_POS_END);
            // The track holds the source and the session holds the track, so the loop lets go of
            // its own handles here.
            burn_source_free(src);
            burn_track_free(track);
        }
        // After a failed track nothing is written; the tracks added so far go with the session and
        // disc freed below.
        if (ok) ok = Write(disc, int(tracks.size()), speedKBs, sink, abort);
        burn_session_free(session);
        burn_disc_free(disc);
        return ok;
    }

    void Release() override {
        if (m_grabbed) burn_drive_release(drive(), 0);
        m_grabbed = false;
    }

private:
    burn_drive* drive() const { return m_scan->infos[m_index].drive; }

    bool Grab() {
        // A failed grab is tried again on each call; the second argument asks libburn to load the
        // medium.
        if (!m_grabbed) m_grabbed = burn_drive_grab(drive(), 1) == 1;
        return m_grabbed;
    }

    burn_disc_status WaitForDisc() {
        burn_disc_status s = burn_disc_get_status(drive());
        // Polls up to 50 × 100 ms, five seconds, while the disc is unready, then returns whatever
        // state it has.
        for (int i = 0; s == BURN_DISC_UNREADY && i < 50; ++i) {
            std::this_thread::sleep_for(100ms);
            s = burn_disc_get_status(drive());
        }
        return s;
    }

    bool Write(burn_disc* disc, int count, int speedKBs, BurnSink& sink, const std::atomic<bool>& abort) {
        burn_write_opts* opts = burn_write_opts_new(drive());
        burn_write_opts_set_perform_opc(opts, 0);
        burn_write_opts_set_write_type(opts, BURN_WRITE_TAO,
                                       m_layout == TrackLayout::Audio ? BURN_BLOCK_RAW0 : BURN_BLOCK_MODE1);
        burn_write_opts_set_underrun_proof(opts, 1);
        // Any speed of 65535 or more becomes 0, libburn's value for the fastest the drive can do.
        burn_drive_set_speed(drive(), 0, speedKBs >= 65535 ? 0 : speedKBs);
        // The write runs on libburn's own thread; this function only polls its status below.
        burn_disc_write(opts, disc);
        burn_write_opts_free(opts);

        // Waiting out the spawning state keeps the loop below from seeing an idle drive before the
        // write begins and leaving at once.
        while (burn_drive_get_status(drive(), nullptr) == BURN_DRIVE_SPAWNING)
            std::this_thread::sleep_for(100ms);
        burn_progress p{};
        burn_drive_status last = BURN_DRIVE_IDLE;
        int lastTrack = 0, lastPercent = -1;
        bool cancelled = false;
        for (burn_drive_status st; (st = burn_drive_get_status(drive(), &p)) != BURN_DRIVE_IDLE;) {
            // A set abort flag cancels the write once. Polling goes on until libburn brings the
            // drive to idle.
            if (abort && !cancelled) {
                burn_drive_cancel(drive());
                cancelled = true;
            }
            // p.track counts from 0 and is clamped to 1..count. So index 2 is reported as track 3,
            // and an empty list still reports track 1.
            const int track = std::clamp(p.track + 1, 1, std::max(1, count));
            BurnStage stage;
            bool known = true;
            switch (st) {
            case BURN_DRIVE_WRITING_LEADIN:
            case BURN_DRIVE_WRITING_PREGAP:
                stage = BurnStage::Caching;
                break;
            case BURN_DRIVE_WRITING:
            case BURN_DRIVE_WRITING_SYNC:
                stage = BurnStage::Writing;
                break;
            case BURN_DRIVE_CLOSING_TRACK:
                stage = BurnStage::Closing;
                break;
            case BURN_DRIVE_CLOSING_SESSION:
            case BURN_DRIVE_WRITING_LEADOUT:
                stage = BurnStage::DiscClosing;
                break;
            default:
                known = false;
                stage = BurnStage::Caching;
                break;
            }
            // A stage is sent once per change of state or track. The percent is reset so the new
            // stage's first value is sent.
            if (known && (st != last || track != lastTrack)) {
                sink.Stage(stage, track);
                last = st;
                lastTrack = track;
                lastPercent = -1;
            }
            if (st == BURN_DRIVE_WRITING && p.sectors > 0) {
                // Example: sector 1500 of 6000 gives 25. The product is taken in 64 bits, and a
                // percent is sent only when it changes.
                const int percent = int(std::int64_t(p.sector) * 100 / p.sectors);
                if (percent != lastPercent) {
                    lastPercent = percent;
                    sink.Progress(percent, track);
                }
            }
            std::this_thread::sleep_for(200ms);
        }
        if (burn_drive_wrote_well(drive()) == 1) return true;
        // An abort ends with false but sends no error.
        if (!abort) {
            int code = 2;
            sink.Error(code, LastMessage(&code, "The disc could not be written."));
        }
        return false;
    }

    std::shared_ptr<Scan> m_scan;
    unsigned int m_index;
    TrackLayout m_layout;
    std::string m_path, m_name;
    bool m_grabbed;
};

} // namespace

DiscStatus DiscStatusOfLibburn(int status) {
    // Any status not named here, BURN_DISC_UNREADY among them, maps to Unready.
    switch (static_cast<burn_disc_status>(status)) {
    case BURN_DISC_BLANK:
        return DiscStatus::Blank;
    case BURN_DISC_EMPTY:
        return DiscStatus::Empty;
    case BURN_DISC_APPENDABLE:
        return DiscStatus::Appendable;
    case BURN_DISC_FULL:
        return DiscStatus::Full;
    case BURN_DISC_UNGRABBED:
        return DiscStatus::Ungrabbed;
    case BURN_DISC_UNSUITABLE:
        return DiscStatus::Unsuitable;
    default:
        return DiscStatus::Unready;
    }
}

std::vector<std::unique_ptr<BurnDrive>> ScanCdWriters(std::string* error) {
    std::vector<std::unique_ptr<BurnDrive>> drives;
    if (!StartLibburn(error)) return drives;
    auto scan = std::make_shared<Scan>();
    // The scan may take a moment while drives spin up.
    while (!burn_drive_scan(&scan->infos, &scan->count))
        std::this_thread::sleep_for(100ms);
    for (unsigned int i = 0; i < scan->count; ++i) {
        const burn_drive_info& info = scan->infos[i];
        // A drive that cannot write CDs makes no audio CD.
        if (!info.write_cdr && !info.write_cdrw) continue;
        // Every writer shares this scan, whose list is freed when the last of them goes. The
        // writers start ungrabbed and grab on first use.
        drives.push_back(std::make_unique<CdWriter>(scan, i));
    }
    return drives;
}

std::unique_ptr<BurnDrive> GrabCdWriter(const std::string& address, TrackLayout layout, std::string* error) {
    if (!StartLibburn(error)) return nullptr;
    auto scan = std::make_shared<Scan>();
    if (burn_drive_scan_and_grab(&scan->infos, const_cast<char*>(address.c_str()), 1) != 1 || !scan->infos) {
        if (error) *error = LastMessage(nullptr, "No drive at " + address + ".");
        // Cleared so Scan's destructor frees nothing.
        scan->infos = nullptr; // nothing valid was given back
        return nullptr;
    }
    // The one drive at the address comes already grabbed, so the writer is told not to grab it
    // again.
    scan->count = 1;
    return std::make_unique<CdWriter>(scan, 0, layout, true);
}

} // namespace rb::media::burn
