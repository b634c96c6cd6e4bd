#pragma once
// The CD burner's plan: every item, first row to last, converted into a 44.1 kHz 16-bit stereo
// WAV track file in the temporary folder (destination + "tmpcd/"), each with its row's range
// and tags and its progress in its row; then the track files, in list order, handed to the
// burner and burnt as one job step that cannot be stopped halfway.
#include "core/convert/ControlSettings.h"
#include "core/run/RunPlan.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace rb {

class RunItems;
class cAudioBurner;

struct BurnSettings {
    QString tempFolder; // ends with "/"
    int drive = 1;      // the burner's drive number
    int speed = 65535;  // KB/s, 65535 for the fastest
    // A line for the run's log (the tracks the burner refused).
    std::function<void(const QString&)> log;
};

// The fixed settings of a track: WAV, no picture, 44100 Hz, stereo.
ControlSettings CdTrackSettings();
// "<destination>/tmpcd/"
QString BurnTempFolder(const QString& destFolder);
// The track files of the items as they are now, first row to last.
QStringList BurnTrackFiles(const RunItems& items, const QString& tempFolder);
// "Files: 2/3"
QString FilesLabel(int track, int items);

run::RunPlan BurnPlan(RunItems& items, cAudioBurner& burner, const BurnSettings& settings);

} // namespace rb
