#pragma once
#include <QMainWindow>

class QComboBox;

namespace rb::gui {

// Set when the user confirms the exit question.
extern bool AppExiting;

// The main window: the items list, the scenario choice and every command of the program.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Runs the loading steps, reporting each on the splash.
    void LoadWindow();
    QComboBox* scenarioCombo() const { return m_cboScens; }

    // Opens the options window modally at a page; returns true when OK stored the options.
    bool ShowOptions(const QString& page = QStringLiteral("General"));
    void ShowNotes();
    void ShowAbout();
    // Applies the view options of g_Options (colours, grid look).
    void ApplyViewOptions();

protected:
    void closeEvent(QCloseEvent* ev) override;

private:
    void buildMenus();
    void saveAtExit();

    QComboBox* m_cboScens = nullptr;
    bool m_closing = false;
};

} // namespace rb::gui
