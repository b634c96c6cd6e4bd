#pragma once
// The converting scenario a run window works with (the converter, the joiner, the splitter):
// its list `cboScens`, the "Set as default" link, the scenario editor opened over the window,
// and the main window's scenario list, which "Set as default" changes and which decides
// whether the link is offered. The window builds the controls; this holds what they do.
#include <QPointer>
#include <QString>

class QComboBox;
class QWidget;

namespace rb::gui {

class ScenarioChoice {
public:
    // What "Set as default" does with a name the main window's list does not hold.
    enum class MissingName {
        TypedIn, // typed into the list, when it takes typed text
        Left,    // the list stays as it is
    };
    explicit ScenarioChoice(QWidget* window, MissingName missing = MissingName::TypedIn);

    // The window's list and its "Set as default" link, once built; the link follows the list.
    void setControls(QComboBox* scens, QWidget* setAsDefault);
    // The main window's list; without one the default scenario is read from the settings.
    void setMainList(QComboBox* list);

    // "Set as default": the list's scenario becomes the default one.
    void setAsDefault();
    // The link is offered while the list shows another scenario than the default one.
    void showDefaultLink();
    // The editor at the list's scenario; then the list is filled anew at the default scenario's
    // place, which becomes the default again.
    void edit();

    // The one scenario editor at `position`, modal over `window`, with the hourglass while it
    // loads. It is handed back afterwards, so that it outlives the window.
    static void OpenEditor(QWidget* window, int position);

private:
    QString mainName() const;

    QWidget* m_window;
    MissingName m_missing;
    QComboBox* m_scens = nullptr;
    QWidget* m_link = nullptr;
    QPointer<QComboBox> m_mainScens;
};

} // namespace rb::gui
