#pragma once
// The converting scenarios editor. Loaded once and then kept hidden, it shows the one
// current scenario of the program (a ScenarioModel) and lets the user edit, save, save as
// and erase scenarios. The controls only mirror the model: the change rules live there.
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QWidget;

namespace rb {
class ScenarioModel;
}

namespace rb::gui {

class frmConvertProperites : public QDialog {
    Q_OBJECT
public:
    // Binds to `model`, the program's current scenario when none is given.
    explicit frmConvertProperites(ScenarioModel* model = nullptr, QWidget* parent = nullptr);
    ~frmConvertProperites() override;

    // The one editor of the program, loaded on first use and kept until the program exits.
    static frmConvertProperites* instance();
    static bool isLoaded();

    // What a caller does before showing the editor on one of its scenarios: refill the list
    // (selection event held off), select the caller's list position (the selection rule
    // runs), then load that scenario again so its stored numbers prevail.
    void openAt(int listPosition);
    // openAt, then shown not modal and owned by `owner` (the main window's way).
    void showAt(int listPosition, QWidget* owner);
    // openAt, then shown modal (the batch tools' way). Returns the dialog result.
    int execAt(int listPosition, QWidget* owner = nullptr);

    // The main window's scenario list, which OK refills after editing a scenario of the user's.
    void setMainScensList(QComboBox* list) { m_mainScens = list; }

    ScenarioModel& model() const { return *m_model; }

    // Writes the current values under `name`, refills the list and selects the name (its
    // selection rule runs). When it cannot be saved the user is told, and the list and the
    // values stay as they are; false then.
    bool SaveScenAs(const QString& name);
    // Selects a position of cboScens and runs the selection rule, also when it is selected already.
    void SelectScenPosition(int position);

    // While set, the scenario list's selection event does nothing.
    bool gl_bLoad = false;

    // Controls, named as the window names them.
    QComboBox* cboScens = nullptr;
    QToolBar* tlbrConvertButtons = nullptr;
    QAction* actSaveScenario = nullptr;
    QAction* actNewScenario = nullptr;
    QAction* actEraseScenario = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* chkManualRes = nullptr; // a push-button style check box
    QWidget* PicManualRes = nullptr;
    QGroupBox* fraVideo = nullptr;
    QGroupBox* fraAudio = nullptr;
    QLabel* lblTitleMain = nullptr;

    // The list or box of a field by element name.
    QComboBox* listOf(const QString& element) const { return m_lists.value(element); }
    QLineEdit* boxOf(const QString& element) const { return m_boxes.value(element); }
    QLabel* labelOf(const QString& element) const { return m_labels.value(element); }

    void cmdOK_Click();
    void cmdExit_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWindow();
    void buildToolbar();
    void applyLook();
    void bindModel();
    void showField(const QString& element);
    void showEnabled();
    void cboScens_Click(int index);
    void toolbarButton(QAction* action);

    ScenarioModel* m_model;
    QHash<QString, QComboBox*> m_lists;
    QHash<QString, QLineEdit*> m_boxes;
    QHash<QString, QLabel*> m_labels;
    QStackedWidget* m_resolutionStack = nullptr;
    QWidget* m_picTitle = nullptr;
    QWidget* m_picGeneral = nullptr;
    QWidget* m_toolbarHost = nullptr;
    QPointer<QComboBox> m_mainScens;
    bool m_showing = false; // the model is being copied into the controls
};

} // namespace rb::gui
