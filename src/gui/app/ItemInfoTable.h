#pragma once
#include <QTableWidget>

namespace rb::gui {

class cGrid;

// The main window's information grid under the player: the properties of the current item,
// a row each, as the items grid holds them.
class ItemInfoTable : public QTableWidget {
public:
    explicit ItemInfoTable(QWidget* parent = nullptr);

    // Shows the properties of the grid's row (1-based); nothing for no row.
    void ShowItem(const cGrid& grid, int row);
};

} // namespace rb::gui
