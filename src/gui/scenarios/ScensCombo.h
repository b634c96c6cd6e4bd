#pragma once
// Scenario lists in windows: a drop-down list whose items are the scenario names.
class QComboBox;

namespace rb::gui {

// Empties the list, adds the scenario names in listing order and selects `position`
// (position 0 when it is 0 or less, or past the end), which fires the list's own selection
// event. An empty or missing folder leaves the list empty with nothing selected.
void FillScensCombo(QComboBox* list, int position);

} // namespace rb::gui
