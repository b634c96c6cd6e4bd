#pragma once
// The dialog the run windows (the converter, the joiner, the splitter, the CD burner) are made
// of: their run controls, and one way of closing. The close box, Exit and Escape are refused
// while Exit is disabled, that is while a run is on; a window may refuse them longer, and may
// remove its working files as it goes.
#include "gui/convert/RunControls.h"

#include <QDialog>

class QCloseEvent;

namespace rb::gui {

class RunWindow : public QDialog, public RunControls {
    Q_OBJECT
public:
    explicit RunWindow(QWidget* parent = nullptr);

public slots:
    // Escape closes the window like Exit, and is refused like it.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Whether the window may close now: while Exit is enabled.
    virtual bool mayClose() const;
    // What goes as the window closes. A close by the close box also passes through reject, so
    // this may run twice for one close.
    virtual void closing() {}
};

} // namespace rb::gui
