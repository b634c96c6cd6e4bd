#pragma once
#include <QWidget>

class QPlainTextEdit;

namespace rb::gui {

// A scratch pad whose text is kept in the data folder's "Notes" file between runs. A notes
// file that cannot be saved is said, and the window stays open with the text.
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
    // The notes file was there but could not be read: it is written over only with what the
    // user typed.
    bool m_unread = false;
};

} // namespace rb::gui
