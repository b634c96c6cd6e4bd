#pragma once
// The CD burner's plan: every item, first row to last, converted into a 44.1 kHz 16-bit stereo
// WAV track file in the run's own folder inside the temporary folder (destination + "tmpcd/"),
// each with its row's range and tags and its progress in its row; then the track files, in list
// order, handed to the burner and burnt as one job step that cannot be stopped halfway.
#include "core/convert/ControlSettings.h"
#include "core/run/RunPlan.h"
#include "core/settings/Prompt.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace rb::base {
class WorkFolder;
}

namespace rb {

class RunItems;
class cAudioBurner;

struct BurnSettings {
    QString tempFolder; // ends with "/"; each run's tracks go into a folder of their own in it
    int drive = 1;      // the burner's drive number
    int speed = 65535;  // KB/s, 65535 for the fastest
    // Where the image drive writes this image, as asked for (ImageCuePath makes the cue sheet's
    // name of it); empty for a new name in its folder.
    QString imagePath;
    // Asked when the items hold more than the disc takes, with the question: true goes on. The
    // prompt service's Yes and No when not set.
    std::function<bool(const QString& question)> goOnWhenTooMuch;
    // Asked for each name of the image (imagePath) that a file has: Yes lets the image replace
    // it. The prompt service's overwrite question when not set.
    std::function<PromptAnswer(const QString& path)> replaceImage;
    // A line for the run's log (the tracks the burner refused).
    std::function<void(const QString&)> log;
    // The row of a track the burner refused (its item failed): it is left off the disc.
    std::function<void(int row)> leftOut;
};

// The fixed settings of a track: WAV, no picture, 44100 Hz, stereo.
ControlSettings CdTrackSettings();
// "<destination>/tmpcd/"
QString BurnTempFolder(const QString& destFolder);
// The track files of the items as they are now, first row to last, in the run's folder.
QStringList BurnTrackFiles(const RunItems& items, const base::WorkFolder& runFolder);
// "Files: 2/3"
QString FilesLabel(int track, int items);

run::RunPlan BurnPlan(RunItems& items, cAudioBurner& burner, const base::WorkFolder& runFolder,
                      const BurnSettings& settings);

} // namespace rb
