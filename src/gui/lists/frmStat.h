#pragma once
#include <QDialog>
#include <QStringList>

class QLabel;
class QProgressBar;

namespace rb {
class FileAdder;
}

namespace rb::gui {

class cGrid;

// The "Adding..." window: probes and adds files to a grid while showing its progress, with
// Cancel answering at once.
class frmStat : public QDialog {
    Q_OBJECT
public:
    frmStat(const QStringList& paths, cGrid* grid, QWidget* owner);
    ~frmStat() override;
    // Runs the adding to its end; returns the number of rows added.
    int run();
    void cmdCancel_Click();

protected:
    void closeEvent(QCloseEvent* ev) override;
    void reject() override;

private:
    cGrid* m_grid;
    FileAdder* m_adder;
    QProgressBar* m_bar;
    QLabel* m_lblStat;
};

// Adds the files to the grid (the "Adding..." routine); returns the number of rows added.
// The caller saves the list afterwards.
int AddVideoFilesToList(const QStringList& paths, cGrid* grid, QWidget* owner);

} // namespace rb::gui
