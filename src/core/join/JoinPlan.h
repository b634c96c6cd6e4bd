#pragma once
// The joiner's plan: every item, first row to last, checked and bridged into its own bridge
// file in the run's own folder inside the work folder (destination + "tmp/"): a line naming
// the item's file and range; the bridge files appended byte for byte into
// "TempJoinedFile.mpeg" there by the joining engine; the items that file names decoded in turn
// and encoded once with the destination scenario into the destination folder, named by the
// joiner's pattern (no picture is encoded twice). No step writes an item's progress cell.
#include "core/convert/ControlSettings.h"
#include "core/run/RunPlan.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace rb::base {
class WorkFolder;
}

namespace rb {

class RunItems;

enum class JoinStage { Bridging = 1, Joining = 2, Converting = 3 };

struct JoinSettings {
    QString destFolder;          // ends with "/" once the run starts
    QString namePattern;         // the joined file's pattern ("Joined_File-[date]-[time].[dest_extension]")
    QString listName;            // named by the "Nothing to join." message
    ControlSettings bridge;      // the bridging scenario's
    QString bridgeFormatItem;    // the bridging scenario's format item
    ControlSettings destination; // the destination scenario's
    QString destFormatItem;      // the destination scenario's format item
    qint64 bufferSize = 0x6000;  // the joining engine's chunk
    // The items are parts of one recording, to be read as one where their streams allow it
    // (parts that continue one MPEG stream are found without being asked).
    bool asOne = false;
    // Told as each stage begins (the window makes its label bold).
    std::function<void(JoinStage)> onStage;
};

// The work folder of a destination, where each run makes its own folder: "<dest>/tmp/".
QString JoinWorkFolder(const QString& destFolder);
// The bridge files of the items as they are now, first row to last, in the run's folder; each
// row has its own, also when a file is listed more than once.
QStringList JoinBridgeFiles(const RunItems& items, const base::WorkFolder& run);

// The plan of a run whose working files go into `run`, which must outlive it.
run::RunPlan JoinPlan(RunItems& items, const JoinSettings& settings, const base::WorkFolder& run);

} // namespace rb
