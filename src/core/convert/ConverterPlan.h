#pragma once
// The converter's plan: one stage in which every item of a run's items, first row to last, is
// converted with one scenario into one folder, each item's progress in its own row.
#include "ControlSettings.h"
#include "core/run/RunPlan.h"

#include <QString>

namespace rb {

class RunItems;
class ScenarioModel;

struct RunSettings {
    QString destFolder;      // ends with "/" once the run starts
    QString namePattern;     // the scenario's naming pattern
    QString formatItem;      // the scenario's destination format item
    ControlSettings control; // passed to the control at the start
};

// Takes the control settings, the naming pattern and the destination format of a scenario.
void ReadScenarioInto(RunSettings& settings, const ScenarioModel& model);

// Reads the items as they are now (a run's snapshot, once it began): each row's output name
// from the pattern, its range (only when its "all" cell is "0") and its tags, expanded with the
// row's number.
run::RunPlan ConverterPlan(RunItems& items, const RunSettings& settings);

// One row's step into `output`: its source, its range (with the log's note when its size limit
// is no number) and its tags, expanded with the row's number and the destination format item.
run::ConvertStep ItemStep(const RunItems& items, int row, const QString& output, const QString& formatItem);

} // namespace rb
