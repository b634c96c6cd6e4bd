/*
 * Builds the plan the burn run carries out, in two stages. The first is a fixed converting stage
 * that turns each item, row by row, into a CD-format WAV track in the run's folder. The second is
 * made only when that stage is over: it loads the finished tracks into the burner and yields one
 * job step that cannot be aborted, which burns them. RunSink passes the burner's progress, stages,
 * log and errors on to the run's JobReport. The stage and the job capture a pointer to the burner
 * and a copy of the settings, so the burner must outlive the run.
 */
#include "BurnPlan.h"

#include "cAudioBurner.h"
#include "core/convert/ConvertPort.h"
#include "core/convert/ConverterPlan.h"
#include "core/convert/OutputNaming.h"
#include "core/lists/ItemRange.h"
#include "core/text/TextHelpers.h"

namespace rb {

namespace {

QString key(const char* k) {
    return QString::fromLatin1(k);
}

const QString kWavFormat = QStringLiteral("WAV - Waveform Audio Format");

// The burner's reports as the run shows them: the stages in the log and the current label,
// the percent of each track, "Files: n/N" when the track changes.
class RunSink : public media::burn::BurnSink {
public:
    // items is the run's item count, the N of "Files: n/N".
    RunSink(run::JobReport& report, int items) : m_report(report), m_items(items) {}
    void Progress(int percent, int track) override {
        // The run shows no 0 %: the label waits for the first percent it shows.
        QString label;
        // A label is made only on the first positive percent of a new track. Track 2 reaching 1 %
        // gives "Files: 2/3"; every other call passes an empty label.
        if (track != m_track && percent > 0) {
            m_track = track;
            label = FilesLabel(track, m_items);
        }
        m_report.Progress(percent, track, label);
    }
    void Stage(media::burn::BurnStage stage, int) override { m_report.Status(BurnStageText(stage)); }
    void Log(const std::string& text) override { m_report.Log(QString::fromStdString(text)); }
    void Error(int code, const std::string& text) override {
        m_report.Error(code, QString::fromStdString(text));
    }

private:
    run::JobReport& m_report;
    int m_items;
    int m_track = 0;
};

} // namespace

ControlSettings CdTrackSettings() {
    ControlSettings s;
    s.OutputFormat = 13; // WAV
    s.VideoCodec = 2;    // "Empty": no picture
    s.VideoResolution = s.VideoRatePreset = s.VideoAspect = s.FpsPreset = 1;
    s.AudioCodec = s.AudioRatePreset = 1;
    // 44100 Hz stereo is the sample rate and layout of CD audio.
    s.AudioSampleRate = 44100;
    s.AudioChannels = 2;
    return s;
}

QString BurnTempFolder(const QString& destFolder) {
    return WithTrailingSlash(destFolder) + QStringLiteral("tmpcd/");
}

QStringList BurnTrackFiles(const RunItems& items, const base::WorkFolder& runFolder) {
    QStringList out;
    // tracks[r - 1] belongs to row r; each path comes from the row number and the row's File cell.
    for (int row = 1; row <= items.ItemCount(); ++row)
        out << BurnerTrackPath(runFolder, row, items.Cell(row, key("File")));
    return out;
}

QString FilesLabel(int track, int items) {
    return QStringLiteral("Files: ") + QString::number(track) + QLatin1Char('/') + QString::number(items);
}

run::RunPlan BurnPlan(RunItems& items, cAudioBurner& burner, const base::WorkFolder& runFolder,
                      const BurnSettings& settings) {
    const QStringList tracks = BurnTrackFiles(items, runFolder);
    run::Stage converting;
    converting.control = CdTrackSettings();
    const int n = items.ItemCount();
    for (int row = 1; row <= n; ++row) {
        // Row r converts into tracks[r - 1] as WAV, with the row's own range and tags from
        // ItemStep.
        run::ConvertStep s = ItemStep(items, row, tracks[row - 1], kWavFormat);
        s.workingFile = true;
        converting.steps.push_back(std::move(s));
    }

    // The stage and the job hold this pointer, not the reference, so the burner must outlive the
    // plan.
    cAudioBurner* b = &burner;
    run::RunPlan plan;
    plan.items = &items;
    plan.stages.push_back(run::Fixed(std::move(converting)));
    // The tracks are added when the conversions are over: a track that failed is refused then.
    plan.stages.push_back([b, tracks, settings, n] {
        run::Stage burning;
        b->ClearTracks();
        for (int row = 1; row <= int(tracks.size()); ++row) {
            const QString& t = tracks[row - 1];
            // A refused track is logged and its row is reported to leftOut; the others are burned
            // in their list order.
            if (b->AddTrack(t)) continue;
            if (settings.log) settings.log(QStringLiteral("Cannot add ") + t);
            if (settings.leftOut) settings.leftOut(row);
        }
        // When every track is refused, the stage carries a refusal instead of a step.
        if (b->TrackCount() <= 0) {
            burning.refusal = QStringLiteral("Nothing to burn.");
            return burning;
        }
        burning.count = b->TrackCount();
        b->BurnFlag = true;
        run::JobStep j;
        j.label = QStringLiteral("Burning... please wait.");
        j.total = QStringLiteral("Burning... please wait.");
        j.abortable = false;
        // Copied so the job captures two ints rather than the settings.
        const int speed = settings.speed, drive = settings.drive;
        j.work = [b, speed, drive, n](run::JobReport& report, const std::atomic<bool>& abort) {
            RunSink sink(report, n);
            const bool ok = b->BurnTracks(speed, drive, sink, abort);
            if (ok) report.Status(QStringLiteral("Finished."));
            // An image is two files: the data, and the cue sheet that names it.
            if (ok && drive == b->ImageDrive()) {
                const QString cue = b->lastImagePath();
                report.Wrote(ImageBinPath(cue));
                report.Wrote(cue);
            }
            return ok;
        };
        burning.steps.push_back(std::move(j));
        return burning;
    });
    return plan;
}

} // namespace rb
