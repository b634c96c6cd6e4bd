#pragma once
// A drive that makes audio CDs: a CD writer reached through libburn, or the image drive that
// writes the same tracks into a BIN/CUE image. Both take the same tracks (the sound of
// 44.1 kHz 16-bit stereo WAV files) and report the same stages of the work through a sink.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rb::media::burn {

// CD audio: 44100 stereo frames of 16 bits a second, 588 frames a sector.
inline constexpr std::int64_t kSectorBytes = 2352;
inline constexpr int kSectorsPerSecond = 75;
// A track is at least four seconds long.
inline constexpr std::int64_t kMinTrackSectors = 4 * kSectorsPerSecond;
// An 80-minute disc.
inline constexpr std::int64_t kCd80Sectors = 80LL * 60 * kSectorsPerSecond;
inline constexpr int kMaxTracks = 99;

// The sound of a WAV file: its PCM bytes (little-endian 16-bit stereo at 44.1 kHz) from
// `dataOffset`, `dataBytes` of them.
struct BurnTrack {
    std::string path;
    std::int64_t dataOffset = 0;
    std::int64_t dataBytes = 0;
};

// The sectors a track takes on the disc: its sound rounded up to whole sectors, and never
// fewer than four seconds' worth.
std::int64_t TrackSectors(std::int64_t dataBytes);

enum class BurnStage { Caching, Writing, Closing, DiscClosing };

// What a burn reports, on the thread that burns, in the order it happens.
class BurnSink {
public:
    virtual ~BurnSink() = default;
    // `percent` of track `track` (from 1) written.
    virtual void Progress(int percent, int track) = 0;
    virtual void Stage(BurnStage stage, int track) = 0;
    // A line worth a log (a short track padded).
    virtual void Log(const std::string& text) = 0;
    virtual void Error(int code, const std::string& text) = 0;
};

// The state of the disc in a drive, as libburn tells it.
enum class DiscStatus { Unready, Blank, Empty, Appendable, Full, Ungrabbed, Unsuitable };

// Why a disc cannot take an audio session; empty when it can (a blank or appendable CD-R or
// CD-RW). `profile` is the MMC profile of the medium (0x09 CD-R, 0x0a CD-RW, 0x08 CD-ROM, the
// DVDs and BDs above), 0 when none is known.
std::string DiscStateText(DiscStatus status, int profile);

class BurnDrive {
public:
    virtual ~BurnDrive() = default;
    // Vendor, model and device path; the image drive's caption.
    virtual std::string Name() const = 0;
    // The write speeds of the drive with its disc, in KB/s, slowest first.
    virtual std::vector<int> Speeds() = 0;
    // Sectors of the disc in all, and those still free for sound.
    virtual std::int64_t DiscSectors() = 0;
    virtual std::int64_t FreeSectors() = 0;
    // Empty when a disc that can be burnt is in; else why not.
    virtual std::string State() = 0;
    virtual bool OpenTray() = 0;
    virtual bool CloseTray() = 0;
    // The folder "Browse" shows: the image drive's folder, a CD writer's mount point.
    virtual std::string BrowseFolder() = 0;
    // Burns the tracks in order as one Track-At-Once audio session at `speedKBs` (65535 for
    // the fastest), reporting to `sink`; true when the disc (or image) was finished. Blocks.
    virtual bool Burn(const std::vector<BurnTrack>& tracks, int speedKBs, BurnSink& sink,
                      const std::atomic<bool>& abort) = 0;
    // Gives the drive back to the system.
    virtual void Release() {}
};

// The CD writers libburn finds, in its order; none (and no error) on a machine without one.
// `error` gets libburn's complaint when it cannot start.
std::vector<std::unique_ptr<BurnDrive>> ScanCdWriters(std::string* error = nullptr);

// Where the image drive writes one image: the cue sheet's path, and whether the image may
// replace files at its two names (the user said so). Without that it takes them only while
// they are free.
struct ImagePlace {
    std::string cuePath;
    bool replace = false;
};

// The .bin of a cue sheet: beside it, with ".bin" in place of ".cue" (in any case), or after
// the whole name when it has no ".cue".
std::string BinPathFor(const std::string& cuePath);

// The image drive. `NextImage` names the .cue file of each burn when it starts (the .bin goes
// beside it, BinPathFor); `Folder` is what Browse opens.
class ImageTarget {
public:
    virtual ~ImageTarget() = default;
    virtual ImagePlace NextImage() = 0;
    virtual std::string Folder() = 0;
};
std::unique_ptr<BurnDrive> MakeImageDrive(std::shared_ptr<ImageTarget> target);
inline constexpr const char* kImageDriveName = "Disc image (BIN/CUE)";

} // namespace rb::media::burn
