#include "frmNotes.h"

#include "core/files/FileHelpers.h"
#include "core/settings/AppPaths.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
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
    if (!FileExists(file)) WriteFileAtomic(file, QByteArray()); // the window always opens
    QString text = ReadTextFile(file);
    if (text.size() <= 2 && text.trimmed().isEmpty()) text.clear(); // a lone line break is no text
    m_text->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void frmNotes::closeEvent(QCloseEvent* ev) {
    QString text = m_text->toPlainText();
    WriteTextFile(text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")), NotesFile());
    ev->accept();
}

} // namespace rb::gui
