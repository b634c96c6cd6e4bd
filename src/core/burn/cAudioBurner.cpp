/*
 * Keeps a numbered list of burn drives, the CD writers followed by one image drive that is made
 * once and kept across scans, and burns a list of WAV tracks on one of them. FindDrives, ReadDrive
 * and Burn each run their slow part as the single job of m_job, then hand the result back as an
 * event that runs on the owner's thread and emits a signal. While that job runs, the other two,
 * the tray calls and Release refuse. The image drive asks the Target for each image's name, and
 * the Target's folder, exact path and last path are shared with this object under one mutex.
 */
#include "cAudioBurner.h"

#include "core/capture/WaveFile.h"
#include "core/convert/ControlSettings.h"
#include "core/convert/OutputNaming.h"
#include "core/text/TextHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rb {

using media::burn::BurnStage;

// Where the image drive writes: an exact path asked for once, else a new name in the folder.
class cAudioBurner::Target : public media::burn::ImageTarget {
public:
    // Uses the exact path when one is set. Otherwise it builds "AudioCD-<date>-<time>.cue" in the
    // folder, and while that name, its .bin or a temporary of the .bin is there, it tries numbered
    // names from 2 upward until all three are free. The result becomes m_last, and replacing is
    // allowed only for an exact path set with replace.
    media::burn::ImagePlace NextImage() override {
        std::lock_guard lock(m_lock);
        QString path = m_exact;
        if (path.isEmpty()) {
            const QDateTime now = QDateTime::currentDateTime();
            const QString date = NameDate(now.date());
            const QString time = now.time().toString(QStringLiteral("HH-mm-ss"));
            const QString base =
                WithTrailingSlash(m_folder) + QStringLiteral("AudioCD-") + date + QLatin1Char('-') + time;
            // Two images made within a second keep both, also while the other one is being written.
            path = base + QStringLiteral(".cue");
            for (int n = 2;
                 NameTaken(path) || NameTaken(ImageBinPath(path)) || BeingWritten(ImageBinPath(path)); ++n)
                path = NumberedName(base + QStringLiteral(".cue"), n);
        }
        m_last = path;
        // The path goes out in QFile's local 8-bit file name encoding, so the drive opens the same
        // file that NameTaken checked.
        return {QFile::encodeName(path).toStdString(), !m_exact.isEmpty() && m_replace};
    }
    std::string Folder() override {
        std::lock_guard lock(m_lock);
        return QFile::encodeName(m_folder).toStdString();
    }
    // A dangling symbolic link counts as taken too: QFileInfo::exists follows the link and reports
    // false for it, while isSymLink still reports true.
    static bool NameTaken(const QString& path) {
        const QFileInfo fi(path);
        return fi.exists() || fi.isSymLink();
    }
    // A temporary file of the name is there (base::AtomicFile's ".<name>.<pid>-<n>.part").
    static bool BeingWritten(const QString& path) {
        const QFileInfo fi(path);
        const QString pattern = QLatin1Char('.') + fi.fileName() + QStringLiteral(".*.part");
        return !QDir(fi.absolutePath()).entryList({pattern}, QDir::Files | QDir::Hidden).isEmpty();
    }
    // Guards the three paths and m_replace; the image setters of cAudioBurner take it as well as
    // NextImage and Folder.
    std::mutex m_lock;
    QString m_folder, m_exact, m_last;
    bool m_replace = false;
};

// The test ignores case, so "take.CUE" is kept as it is, while "take.wav" becomes "take.wav.cue".
QString ImageCuePath(const QString& given) {
    return given.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive) ? given
                                                                      : given + QStringLiteral(".cue");
}

// Converts to the local 8-bit file name encoding for BinPathFor and back, the same encoding
// NextImage hands to the drive.
QString ImageBinPath(const QString& cuePath) {
    return QFile::decodeName(
        QByteArray::fromStdString(media::burn::BinPathFor(QFile::encodeName(cuePath).toStdString())));
}

QString BurnStageText(BurnStage stage) {
    switch (stage) {
    case BurnStage::Caching:
        return QStringLiteral("Caching track...");
    case BurnStage::Writing:
        return QStringLiteral("Writing track...");
    case BurnStage::Closing:
        return QStringLiteral("Closing track...");
    case BurnStage::DiscClosing:
        return QStringLiteral("Closing session...");
    }
    // Reached only for a stage value outside the four cases, and gives an empty text.
    return QString();
}

// Runs the scan on the calling thread before the object can be used; m_scan stays empty, so
// drivesFound is true at once.
cAudioBurner::cAudioBurner(QObject* parent) : cAudioBurner(media::burn::ScanCdWriters(), parent) {}

cAudioBurner::cAudioBurner(std::vector<std::unique_ptr<media::burn::BurnDrive>> writers, QObject* parent)
    : QObject(parent) {
    // m_target has to exist before setDrives, because the first setDrives makes the image drive
    // from it.
    m_target = std::make_shared<Target>();
    setDrives(std::move(writers));
}

cAudioBurner::cAudioBurner(WriterScan scan, QObject* parent) : QObject(parent), m_scan(std::move(scan)) {
    m_target = std::make_shared<Target>();
    // With no writers the list holds only the image drive, numbered 1, until FindDrives adds the
    // writers before it.
    setDrives({});
}

cAudioBurner::~cAudioBurner() {
    // Release gives back nothing while the job runs, so the job is stopped first.
    m_job.stop();
    Release();
}

void cAudioBurner::setDrives(std::vector<std::unique_ptr<media::burn::BurnDrive>> writers) {
    // On the first call m_drives is empty and the image drive is made. After that it is the last
    // element and is carried over, so it always ends up last in the new list.
    std::shared_ptr<media::burn::BurnDrive> image =
        m_drives.empty() ? std::shared_ptr<media::burn::BurnDrive>(media::burn::MakeImageDrive(m_target))
                         : m_drives.back();
    m_drives.clear();
    for (auto& w : writers)
        m_drives.push_back(std::move(w));
    m_drives.push_back(std::move(image));
    // Names are read once here, so DriveName never calls into a drive.
    m_names.clear();
    for (const auto& d : m_drives)
        m_names.push_back(d->Name());
    // Every drive's facts are forgotten, since the numbers may now mean other drives; pointers
    // handed out by Facts become invalid.
    m_facts.assign(m_drives.size(), std::nullopt);
}

bool cAudioBurner::FindDrives() {
    // m_scan is cleared after the first look, so any later call returns false.
    if (!m_scan || m_job.running()) return false;
    job::Work w;
    // The writers found travel to this thread in the done event; dropped with it when the
    // window has gone meanwhile.
    w.body = [this, scan = m_scan](job::Run&) -> job::Event {
        // The worker runs the scan copied into the lambda and never reads m_scan. The result sits
        // in a shared_ptr so that the event lambda holding it stays copyable.
        auto found = std::make_shared<std::vector<std::unique_ptr<media::burn::BurnDrive>>>(scan());
        return [this, found] {
            m_scan = nullptr;
            setDrives(std::move(*found));
            emit DrivesFound();
        };
    };
    // A scan that never came back leaves the image drive.
    w.unfinished = [this] {
        // Clearing m_scan here too makes drivesFound true, so a window waiting on DrivesFound
        // moves on with what it has.
        m_scan = nullptr;
        emit DrivesFound();
    };
    return m_job.start(std::move(w));
}

bool cAudioBurner::ReadDrive(int index) {
    if (index < 1 || index > int(m_drives.size()) || m_job.running()) return false;
    job::Work w;
    // The drive is captured as a shared_ptr, so it stays alive for the worker even if setDrives
    // replaces the list meanwhile.
    w.body = [this, index, d = m_drives[size_t(index - 1)]](job::Run&) -> job::Event {
        DriveFacts f;
        for (int speed : d->Speeds())
            f.speeds << speed;
        // The values go through the same conversions as DiskSize and DiskCapacity, so the facts
        // match what those calls give.
        f.diskSize = sizeOf(d->DiscSectors());
        f.diskCapacity = capacityOf(d->FreeSectors());
        f.state = QString::fromStdString(d->State());
        return [this, index, d, f] {
            // The drives may have been numbered anew meanwhile.
            if (index <= int(m_drives.size()) && m_drives[size_t(index - 1)] == d)
                m_facts[size_t(index - 1)] = f;
            // DriveRead is emitted even when the result was dropped, so a waiting window always
            // hears back.
            emit DriveRead(index);
        };
    };
    w.unfinished = [this, index] { emit DriveRead(index); };
    return m_job.start(std::move(w));
}

const DriveFacts* cAudioBurner::Facts(int index) const {
    // The pointer stays valid only until the next setDrives reassigns m_facts.
    if (index < 1 || index > int(m_facts.size()) || !m_facts[size_t(index - 1)]) return nullptr;
    return &*m_facts[size_t(index - 1)];
}

qint64 cAudioBurner::sizeOf(std::int64_t discSectors) {
    // Each sector counts 2048 bytes, and the result is whole megabytes, rounded down: 512 sectors
    // make 1048576 bytes, which gives 1.
    return discSectors * 2048 / (1024 * 1024);
}

qint64 cAudioBurner::capacityOf(std::int64_t freeSectors) {
    // kSectorsPerSecond free sectors give 153535. The product is taken before the division, so
    // nothing is lost until the end.
    return freeSectors * kCapacityPerSecond / media::burn::kSectorsPerSecond;
}

media::burn::BurnDrive* cAudioBurner::drive(int index) const {
    return index >= 1 && index <= int(m_drives.size()) ? m_drives[size_t(index - 1)].get() : nullptr;
}

int cAudioBurner::DriveCount() const {
    return int(m_drives.size());
}

QString cAudioBurner::DriveName(int index) const {
    return index >= 1 && index <= int(m_names.size()) ? QString::fromStdString(m_names[size_t(index - 1)])
                                                      : QString();
}

int cAudioBurner::SpeedCount(int index) {
    media::burn::BurnDrive* d = drive(index);
    // The list is kept in m_speeds for SpeedAt; an unknown drive leaves it empty and the count 0.
    m_speeds = d ? d->Speeds() : std::vector<int>();
    return int(m_speeds.size());
}

int cAudioBurner::SpeedAt(int index) const {
    // Indexes from 1 into the list of the last SpeedCount; out of range gives 0.
    return index >= 1 && index <= int(m_speeds.size()) ? m_speeds[size_t(index - 1)] : 0;
}

// Asks the drive directly on the caller's thread rather than through the job; an unknown drive
// gives 0.
qint64 cAudioBurner::DiskSize(int index) {
    media::burn::BurnDrive* d = drive(index);
    return d ? sizeOf(d->DiscSectors()) : 0;
}

qint64 cAudioBurner::DiskCapacity(int index) {
    media::burn::BurnDrive* d = drive(index);
    return d ? capacityOf(d->FreeSectors()) : 0;
}

QString cAudioBurner::DiskState(int index) {
    media::burn::BurnDrive* d = drive(index);
    return d ? QString::fromStdString(d->State()) : QStringLiteral("No drive.");
}

bool cAudioBurner::OpenTray(int index) {
    // Never while a worker of this component talks to the drives.
    media::burn::BurnDrive* d = m_job.running() ? nullptr : drive(index);
    return d && d->OpenTray();
}

bool cAudioBurner::CloseTray(int index) {
    media::burn::BurnDrive* d = m_job.running() ? nullptr : drive(index);
    return d && d->CloseTray();
}

QString cAudioBurner::BrowseFolder(int index) {
    media::burn::BurnDrive* d = drive(index);
    return d ? QFile::decodeName(QByteArray::fromStdString(d->BrowseFolder())) : QString();
}

void cAudioBurner::ClearTracks() {
    m_tracks.clear();
}

bool cAudioBurner::AddTrack(const QString& path) {
    // ReadWaveInfo also accepts float and other depths; only integer PCM of two channels, 44100 Hz
    // and 16 bits passes the check below.
    const WaveInfo info = ReadWaveInfo(path);
    if (!info.ok()) return false;
    const WaveFormat& f = info.format;
    if (f.formatTag != 1 || f.channels != 2 || f.samplesPerSec != 44100 || f.bitsPerSample != 16)
        return false;
    // Only the path, in the local 8-bit encoding, and where the sound starts and how many bytes it
    // has are kept.
    m_tracks.push_back({QFile::encodeName(path).toStdString(), info.dataOffset, info.dataBytes});
    return true;
}

int cAudioBurner::TrackCount() const {
    return int(m_tracks.size());
}

double cAudioBurner::TracksSeconds() const {
    std::int64_t sectors = 0;
    // TrackSectors turns each track into whole sectors, and the sum is divided into seconds only
    // at the end.
    for (const auto& t : m_tracks)
        sectors += media::burn::TrackSectors(t.dataBytes);
    return double(sectors) / media::burn::kSectorsPerSecond;
}

bool cAudioBurner::BurnTracks(int speed, int index, media::burn::BurnSink& sink,
                              const std::atomic<bool>& abort) {
    media::burn::BurnDrive* d = drive(index);
    if (!d) {
        // Code 1 marks an unknown drive, reported before anything is written.
        sink.Error(1, "No such drive.");
        return false;
    }
    // The check only writes a log line for each short track; the tracks go to the drive unchanged.
    for (size_t i = 0; i < m_tracks.size(); ++i)
        if (m_tracks[i].dataBytes < media::burn::kMinTrackSectors * media::burn::kSectorBytes)
            sink.Log(" - Track " + std::to_string(i + 1) +
                     " is shorter than four seconds, the least a CD track can be: silence is added to make "
                     "it four.");
    return d->Burn(m_tracks, speed, sink, abort);
}

bool cAudioBurner::Burn(int speed, int index) {
    // Refuses before starting when the drive is unknown, the track list is empty or a job is under
    // way.
    if (!drive(index) || m_tracks.empty() || m_job.running()) return false;
    // Each report becomes the component's signal, on this object's thread.
    class Sink : public media::burn::BurnSink {
    public:
        Sink(job::Run& run, cAudioBurner* b) : m_run(run), m_b(b) {}
        void Progress(int percent, int track) override {
            // Send carries the report to this object's thread. The object pointer is captured
            // rather than the sink, which lives only on the worker's stack.
            m_run.Send([b = m_b, percent, track] { emit b->BurnProgress(percent, track); });
        }
        void Stage(BurnStage stage, int) override {
            m_run.Send([b = m_b, stage] {
                switch (stage) {
                case BurnStage::Caching:
                    emit b->TrackCaching();
                    break;
                case BurnStage::Writing:
                    emit b->TrackWriting();
                    break;
                case BurnStage::Closing:
                    emit b->TrackClosing();
                    break;
                case BurnStage::DiscClosing:
                    emit b->DiscClosing();
                    break;
                }
            });
        }
        // Log lines are dropped on this path; only callers of BurnTracks with their own sink see
        // them.
        void Log(const std::string&) override {}
        // Told with the done event, once the drive has cleaned up after itself.
        void Error(int code, const std::string& text) override {
            // Only the last error is kept, and it is not sent at once: its code and text reach the
            // window in BurnError with the done event.
            m_failed = true;
            m_code = code;
            m_text = QString::fromStdString(text);
        }
        bool m_failed = false;
        int m_code = 0;
        QString m_text;

    private:
        job::Run& m_run;
        cAudioBurner* m_b;
    };
    job::Work w;
    w.body = [this, speed, index](job::Run& run) -> job::Event {
        Sink sink(run, this);
        const bool ok = BurnTracks(speed, index, sink, run.AbortFlag());
        // When the drive fails without calling Error, code 2 and a general text are used, the same
        // as in the unfinished case.
        const int code = sink.m_failed ? sink.m_code : 2;
        const QString text = sink.m_failed ? sink.m_text : QStringLiteral("The disc was not finished.");
        return [this, ok, code, text] {
            if (ok)
                emit BurnDone();
            else
                emit BurnError(code, text);
        };
    };
    w.unfinished = [this] { emit BurnError(2, QStringLiteral("The disc was not finished.")); };
    return m_job.start(std::move(w));
}

void cAudioBurner::Release() {
    // While the job runs, nothing is given back, not even drives the worker does not hold.
    if (m_job.running()) return;
    // A drive a stuck worker still reads is given back by its own end, when the worker lets go.
    for (auto& d : m_drives)
        if (d.use_count() == 1) d->Release();
}

void cAudioBurner::setImageFolder(const QString& folder) {
    // Takes the Target's own mutex, the one NextImage holds while it picks a name.
    std::lock_guard lock(m_target->m_lock);
    m_target->m_folder = folder;
}

QString cAudioBurner::imageFolder() const {
    std::lock_guard lock(m_target->m_lock);
    return m_target->m_folder;
}

void cAudioBurner::setImagePath(const QString& cuePath, bool replace) {
    std::lock_guard lock(m_target->m_lock);
    // An empty path sends NextImage back to building names in the folder, and m_replace then has
    // no effect.
    m_target->m_exact = cuePath;
    m_target->m_replace = replace;
}

QString cAudioBurner::lastImagePath() const {
    std::lock_guard lock(m_target->m_lock);
    // Set by NextImage when it hands out a name, whether or not that burn then succeeds.
    return m_target->m_last;
}

QString cAudioBurner::SpeedEntry(int speed) {
    // The multiple is integer division: 1411 / 176 gives 8, so 1411 shows "1411 KB/s (8x)", and
    // speeds under 176 show "0x".
    return QString::number(speed) + QStringLiteral(" KB/s (") + QString::number(speed / 176) +
           QStringLiteral("x)");
}

QString cAudioBurner::CapacityMinutes(qint64 capacity) {
    // Dividing by 153535 gives seconds and by 60 gives minutes: 4800 s × 153535 prints "80 Min".
    // RoundHalfEven settles a value lying exactly between two minutes.
    return QString::number(RoundHalfEven(double(capacity) / kCapacityPerSecond / 60)) +
           QStringLiteral(" Min");
}

} // namespace rb
