#pragma once
// The audio CD burner component: the drives of this machine (the CD writers libburn finds, then
// the image drive "Disc image (BIN/CUE)", always last), what each holds, a track list of
// 44.1 kHz 16-bit stereo WAV files, and the burn of that list. Drives are numbered from 1 in
// the order DriveName lists them. Burn works on a worker thread and reports by signals on the
// owner's thread, in the order the drive reports its stages; BurnTracks is the same burn on the
// caller's thread, for a run's job step. Looking for CD writers and reading what a drive holds
// can take seconds while a disc spins up: a window does both on a worker thread (FindDrives,
// ReadDrive), one thing at a time with a burn.
#include "core/ownerthread/OwnerJob.h"
#include "media/burn/BurnDrive.h"

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace rb {

// What a drive holds, read in one go by ReadDrive.
struct DriveFacts {
    QList<int> speeds;       // KB/s, slowest first
    qint64 diskSize = 0;     // as DiskSize
    qint64 diskCapacity = 0; // as DiskCapacity
    QString state;           // as DiskState
};

class cAudioBurner : public QObject {
    Q_OBJECT
public:
    using WriterScan = std::function<std::vector<std::unique_ptr<media::burn::BurnDrive>>()>;

    // Scans for CD writers here and now; the image drive writes into `imageFolder` (see
    // setImageFolder).
    explicit cAudioBurner(QObject* parent = nullptr);
    // With these CD writers instead of a scan (tests), the image drive after them.
    cAudioBurner(std::vector<std::unique_ptr<media::burn::BurnDrive>> writers, QObject* parent = nullptr);
    // The image drive alone until FindDrives has run `scan` (libburn's, or a test's).
    explicit cAudioBurner(WriterScan scan, QObject* parent = nullptr);
    ~cAudioBurner() override;

    // Looks for the CD writers on a worker thread; DrivesFound follows on this thread, and the
    // drives are numbered anew (the writers first, the image drive last). False when there is
    // nothing to look for or a look, a read or a burn is under way.
    bool FindDrives();
    // True once the drives are known: at once unless a scan was left for FindDrives.
    bool drivesFound() const { return !m_scan; }
    // Reads the drive's speeds, sizes and state on a worker thread; DriveRead follows on this
    // thread, and Facts then holds what was read. False when it cannot start (as FindDrives).
    bool ReadDrive(int drive);
    // What the last ReadDrive of the drive found; null before one.
    const DriveFacts* Facts(int drive) const;
    // A look, a read or a burn of this component's own is under way.
    bool isBusy() const { return m_job.running(); }

    int DriveCount() const;
    QString DriveName(int drive) const;
    // The drive's write speeds in KB/s; SpeedAt reads those of the last SpeedCount, from 1.
    int SpeedCount(int drive);
    int SpeedAt(int index) const;
    // The disc's size in megabytes of data.
    qint64 DiskSize(int drive);
    // The room left for sound, in the unit whose 153535 make a second.
    qint64 DiskCapacity(int drive);
    QString DiskState(int drive);
    // False, and nothing moves, while a look, a read or a burn of this component is under way.
    bool OpenTray(int drive);
    bool CloseTray(int drive);
    // What "Browse" opens: a CD writer's mount point, the image drive's folder.
    QString BrowseFolder(int drive);

    void ClearTracks();
    // Takes a PCM WAV file of 44.1 kHz, 16 bits, two channels as the next track; any other
    // file is refused with false.
    bool AddTrack(const QString& path);
    int TrackCount() const;
    // The seconds the track list takes on a disc (short tracks counted as four seconds).
    double TracksSeconds() const;

    // Set right before every burn.
    bool BurnFlag = false;

    // Starts burning the track list on `drive` at `speed` KB/s (65535 for the fastest); false
    // when it did not start (no such drive, a burn under way, no tracks).
    bool Burn(int speed, int drive);
    // The same burn on this thread, its reports going to `sink`; true when the disc was made.
    bool BurnTracks(int speed, int drive, media::burn::BurnSink& sink, const std::atomic<bool>& abort);
    bool isBurning() const { return m_job.running(); }
    // Gives the drives back.
    void Release();

    // The image drive's place: the folder its images go into, named "AudioCD-[date]-[time]".
    int ImageDrive() const { return DriveCount(); }
    void setImageFolder(const QString& folder);
    QString imageFolder() const;
    // The next images are written exactly here (the .bin beside it, ImageBinPath) instead; empty
    // goes back to new names. `replace`: the image may replace files at those two names (the
    // user said so); otherwise it takes them only while they are free, and fails when not.
    void setImagePath(const QString& cuePath, bool replace = false);
    // The .cue file of the last image burn; empty before one.
    QString lastImagePath() const;

    // "1411 KB/s (8x)"
    static QString SpeedEntry(int speed);
    // Whole minutes of a capacity, halves to even: "80 Min".
    static QString CapacityMinutes(qint64 capacity);
    static constexpr int kFastest = 65535;
    static constexpr qint64 kCapacityPerSecond = 153535;

signals:
    void BurnProgress(int percent, int track);
    void TrackCaching();
    void TrackWriting();
    void TrackClosing();
    void DiscClosing();
    void BurnDone();
    void BurnError(int code, const QString& text);
    void DrivesFound();
    void DriveRead(int drive);

private:
    class Target;
    media::burn::BurnDrive* drive(int index) const;
    // The writers, then the image drive (made once, kept across scans).
    void setDrives(std::vector<std::unique_ptr<media::burn::BurnDrive>> writers);
    // A disc's size in megabytes of data; the room for sound, in the unit of DiskCapacity.
    static qint64 sizeOf(std::int64_t discSectors);
    static qint64 capacityOf(std::int64_t freeSectors);

    // Shared with a worker that reads one, so a window closed meanwhile frees nothing under it.
    std::vector<std::shared_ptr<media::burn::BurnDrive>> m_drives;
    std::vector<std::string> m_names;
    std::vector<std::optional<DriveFacts>> m_facts;
    WriterScan m_scan; // until FindDrives has run it
    std::shared_ptr<Target> m_target;
    std::vector<int> m_speeds;
    std::vector<media::burn::BurnTrack> m_tracks;
    ownerthread::OwnerJob m_job{this};
};

// The cue sheet of an image asked for by name: the name itself when it ends in ".cue", else the
// name with ".cue" after it (a cue sheet is never written under another file's name).
QString ImageCuePath(const QString& given);
// The .bin beside a cue sheet.
QString ImageBinPath(const QString& cuePath);

// The texts of the burner's stages, as the log and the current label show them.
QString BurnStageText(media::burn::BurnStage stage);

} // namespace rb
