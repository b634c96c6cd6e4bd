#pragma once
// The scenarios that ship with the program in data/Scens. Each is built the way a user
// would build it in the editor (choosing list items, whose rules fill the numbers), so the
// shipped files are exactly what the editor would save.
#include "Scenario.h"

#include <QString>
#include <vector>

namespace rb {

struct ShippedScenario {
    QString name;
    Scenario values;
};

const std::vector<ShippedScenario>& ShippedScenarios();
// The recipe of "A General": AVI, every list at "As Default", the first naming pattern.
Scenario GeneralScenario();

} // namespace rb
