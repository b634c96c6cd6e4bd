#pragma once
// Asks for the name of a new scenario and saves the editor's current values under it.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace rb::gui {

class frmConvertProperites;

class frmNewScenario : public QDialog {
    Q_OBJECT
public:
    explicit frmNewScenario(frmConvertProperites* editor);

    QLineEdit* txtScenarioName = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOK_Click();

private:
    frmConvertProperites* m_editor;
};

} // namespace rb::gui
