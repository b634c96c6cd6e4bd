#pragma once
// The audio CD burner component: the drives of this machine (the CD writers libburn finds, then
// the image drive "Disc image (BIN/CUE)", always last), what each holds, a track list of
// 44.1 kHz 16-bit stereo WAV files, and the burn of that list. Drives are numbered from 1 in
// the order DriveName lists them. Burn works on a worker thread and reports by signals on the
// owner's thread, in the order the drive reports its stages; BurnTracks is the same burn on the
// caller's thread, for a run's job step.
#include "core/jobs/OwnerJob.h"
#include "media/burn/BurnDrive.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace rb {

class cAudioBurner : public QObject {
    Q_OBJECT
public:
    // Scans for CD writers; the image drive writes into `imageFolder` (see setImageFolder).
    explicit cAudioBurner(QObject* parent = nullptr);
    // With these CD writers instead of a scan (tests), the image drive after them.
    cAudioBurner(std::vector<std::unique_ptr<media::burn::BurnDrive>> writers, QObject* parent = nullptr);
    ~cAudioBurner() override;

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
    // The next image is written exactly here (the .bin beside it) instead.
    void setImagePath(const QString& cuePath);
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

private:
    class Target;
    media::burn::BurnDrive* drive(int index) const;
    void addImageDrive();

    std::vector<std::unique_ptr<media::burn::BurnDrive>> m_drives;
    std::vector<std::string> m_names;
    std::shared_ptr<Target> m_target;
    std::vector<int> m_speeds;
    std::vector<media::burn::BurnTrack> m_tracks;
    jobs::OwnerJob m_job{this};
};

// The texts of the burner's stages, as the log and the current label show them.
QString BurnStageText(media::burn::BurnStage stage);

} // namespace rb
