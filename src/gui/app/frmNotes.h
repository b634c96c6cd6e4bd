#pragma once
#include <QWidget>

class QPlainTextEdit;

namespace rb::gui {

// A scratch pad whose text is kept in the data folder's "Notes" file between runs.
class frmNotes : public QWidget {
    Q_OBJECT
public:
    explicit frmNotes(QWidget* parent = nullptr);
    static QString NotesFile();
    QPlainTextEdit* textBox() const { return m_text; }

protected:
    void closeEvent(QCloseEvent* ev) override;

private:
    QPlainTextEdit* m_text;
};

} // namespace rb::gui
