/*
 * Runs the "Adding..." window, in which a FileAdder works through the given paths while the window
 * shows its progress. The adder's status signal sets the label and the window title, progress sets
 * the bar, accepted appends a row to the grid, and finished accepts the window. run starts the
 * adder before the modal exec, so it returns only once the adder has finished. Cancel, the close
 * box and reject all just ask the adder to stop. AddVideoFilesToList wraps all this with grid
 * drawing turned off, then selects the first row.
 */
#include "frmStat.h"

#include "cGrid.h"
#include "core/lists/FileAdder.h"
#include "core/settings/Identity.h"
#include "gui/widgets/WindowHelpers.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace rb::gui {

frmStat::frmStat(const QStringList& paths, cGrid* grid, QWidget* owner) : QDialog(owner), m_grid(grid) {
    setObjectName(QStringLiteral("frmStat"));
    setWindowTitle(QStringLiteral("Adding..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetFormIcon(this, QStringLiteral("replace2"));
    auto* lay = new QVBoxLayout(this);
    m_lblStat = new QLabel(QStringLiteral("Adding"), this);
    m_lblStat->setObjectName(QStringLiteral("lblStat"));
    m_lblStat->setMinimumWidth(380);
    m_lblStat->setTextFormat(Qt::PlainText);
    lay->addWidget(m_lblStat);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("cProgressBar1"));
    // With three paths the range is 1 to 4, and the bar starts at the empty end; the adder's
    // progress values are set on the bar directly.
    m_bar->setRange(1, static_cast<int>(paths.size()) + 1);
    m_bar->setValue(1);
    m_bar->setTextVisible(false);
    lay->addWidget(m_bar);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cancel, &QPushButton::clicked, this, &frmStat::cmdCancel_Click);
    lay->addWidget(cancel, 0, Qt::AlignRight);
    if (!AppColour.isEmpty()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ColorFromValue(AppColour.toLongLong()));
        setPalette(pal);
    }
    // This is the duplicate test given to the adder. A path counts as present when any grid row,
    // numbered 1 to RowCount, has exactly that Source.
    m_adder = new FileAdder(paths, [grid](const QString& p) {
        for (int r = 1; r <= grid->RowCount(); ++r)
            if (grid->Row(r).Source == p) return true;
        return false;
    }, this);
    connect(m_adder, &FileAdder::status, this, [this](const QString& t) {
        m_lblStat->setText(t);
        setWindowTitle(t);
    });
    connect(m_adder, &FileAdder::progress, m_bar, &QProgressBar::setValue);
    connect(m_adder, &FileAdder::accepted, this, [this](const ItemRecord& r) { m_grid->AppendRow(r); });
    // Accepting ends the exec in run, which is the only way the window closes.
    connect(m_adder, &FileAdder::finished, this, &QDialog::accept);
}

frmStat::~frmStat() = default;

int frmStat::run() {
    m_adder->start();
    exec();
    // This is read after exec returns, so it is the adder's final count.
    return m_adder->acceptedCount();
}

void frmStat::cmdCancel_Click() { m_adder->cancel(); }

void frmStat::closeEvent(QCloseEvent* ev) {
    // Closing is a cancel; the window goes when the adding has stopped.
    m_adder->cancel();
    ev->ignore();
}

// Escape comes here. Overriding reject keeps the window open until finished accepts it.
void frmStat::reject() { m_adder->cancel(); }

int AddVideoFilesToList(const QStringList& paths, cGrid* grid, QWidget* owner) {
    // Drawing stays off while rows are appended one by one, and is turned back on once run
    // returns.
    grid->DrawingOn(false);
    frmStat stat(paths, grid, owner);
    const int added = stat.run();
    grid->DrawingOn(true);
    // Rows are numbered from 1. An empty grid gets no current row.
    if (grid->RowCount() > 0) grid->SetCurrentRow(1);
    return added;
}

} // namespace rb::gui
