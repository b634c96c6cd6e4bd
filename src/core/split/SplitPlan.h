#pragma once
// The splitter's plan: the source of one item cut into consecutive parts, either a given
// number of parts or parts of a given number of seconds, each part converted with one
// scenario into the destination folder as "1.AVI", "2.AVI", ... The source is opened once as
// the stage begins; the parts follow from its length.
#include "core/convert/ControlSettings.h"
#include "core/run/RunPlan.h"

#include <QString>
#include <vector>

namespace rb {

class RunItems;
class ScenarioModel;

enum class SplitMode {
    ByParts,   // the number is how many parts
    BySeconds, // the number is the seconds of every part
};

struct SplitSettings {
    QString destFolder; // ends with "/" once the run starts
    QString formatItem; // the scenario's destination format item
    ControlSettings control;
    // The scenario copies the picture as it is: a part can only begin at a key frame.
    bool videoCopied = false;
    SplitMode mode = SplitMode::ByParts;
    QString number; // the text of the number box ("6", "60")
};

// Takes the control settings and the destination format of a scenario.
void ReadScenarioInto(SplitSettings& settings, const ScenarioModel& model);

// The item whose file is split, as the run reads it at its start.
struct SplitSource {
    QString path;        // the file
    QString displayName; // the name the list shows, for the tags' placeholders
    int row = 1;         // the row's number, for the tags' placeholders
    QString title, author, comment;
};
SplitSource SplitSourceOf(const RunItems& items, int row);

struct SplitPart {
    double start = 0;  // seconds from the source's start
    double length = 0; // seconds; the last part takes what is left of the source
};

// The parts of a source of `totalSeconds` (as the file states it, fractions included), or none
// when the number does not fit it: not a number, below 1, more parts than the source has whole
// seconds, parts as long as the source or longer. The whole seconds are the length rounded,
// as the lists show it.
// By parts, part i (from 0) starts at exactly i * total / count seconds and ends where the next
// one starts, so that exactly `count` parts of one length are made (the cuts then fall on the
// output's frames, so the parts are equal to within a frame). By seconds, parts start every
// `number` seconds while the source's whole seconds last, and the last part takes the rest: a
// tail under half a second stays with the part before it.
std::vector<SplitPart> LayOutSplit(SplitMode mode, const QString& number, double totalSeconds);

// Said when the number does not fit the source; trailing blanks as shown.
QString SplitTooSmallMessage();

run::RunPlan SplitPlan(const SplitSource& source, const SplitSettings& settings);

} // namespace rb
