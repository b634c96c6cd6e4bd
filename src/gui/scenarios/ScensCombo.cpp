/*
 * Refills a drop-down with the scenario names and selects the given entry, falling back to the
 * first.
 */
#include "ScensCombo.h"

#include "core/scenarios/mdlScens.h"

#include <QComboBox>

namespace rb::gui {

void FillScensCombo(QComboBox* list, int position) {
    if (!list) return;
    list->clear();
    list->addItems(ListScens());
    if (list->count() == 0) return;
    list->setCurrentIndex(position > 0 && position < list->count() ? position : 0);
}

} // namespace rb::gui
