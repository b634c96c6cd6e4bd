#pragma once
#include <QWidget>

class QTextBrowser;

namespace rb::gui {

// The program's help: the HTML pages in the data folder's help/ folder.
class frmHelp : public QWidget {
    Q_OBJECT
public:
    explicit frmHelp(QWidget* parent = nullptr);
    // Shows a page by its name ("index.html", "converting.html", ...).
    void ShowPage(const QString& page);
    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

} // namespace rb::gui
