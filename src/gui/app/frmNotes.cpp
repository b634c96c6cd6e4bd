/*
 * Loads the notes file into an editor when the window is built and writes it back when the window
 * closes. Line breaks are stored as "\r\n" but edited as "\n", so they are converted on the way in
 * and on the way out. If the file existed but could not be read, closing without any edit writes
 * nothing. A failed save shows a message and keeps the window open, except while the program is
 * exiting.
 */
#include "frmNotes.h"

#include "core/files/FileHelpers.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "frmMain.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

namespace rb::gui {

QString frmNotes::NotesFile() { return DataDir() + QStringLiteral("Notes"); }

frmNotes::frmNotes(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmNotes"));
    setWindowTitle(QStringLiteral("Notes"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lay->addWidget(m_text);
    resize(480, 360);

    const QString file = NotesFile();
    ReadResult<QString> read = LoadTextFile(file);
    if (read.missing()) WriteFileAtomic(file, QByteArray()); // the window always opens
    if (read.unreadable()) {
        m_unread = true;
        MsgBox(QStringLiteral("The notes cannot be read: ") + read.error());
    }
    QString text = read.valueOr({});
    // For example, a file holding only "\r\n" (size 2) becomes empty, while "ab" (size 2, not
    // blank) is kept as it is.
    if (text.size() <= 2 && text.trimmed().isEmpty()) text.clear(); // a lone line break is no text
    m_text->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void frmNotes::closeEvent(QCloseEvent* ev) {
    // Leaving an unreadable file untouched keeps its unread contents from being replaced by the
    // empty text the editor was given.
    if (m_unread && !m_text->document()->isModified()) {
        ev->accept();
        return;
    }
    QString text = m_text->toPlainText();
    // replace() changes the string in place, which is why the editor's text is first taken into a
    // local copy.
    const SaveResult r = SaveTextFile(text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")), NotesFile());
    if (!r) {
        MsgBox(QStringLiteral("The notes could not be saved: ") + r.error());
        // The text stays on screen, unless the whole program is closing.
        if (!AppExiting) {
            ev->ignore();
            return;
        }
    }
    ev->accept();
}

} // namespace rb::gui
