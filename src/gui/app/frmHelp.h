#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;
class QUrl;

namespace rb::gui {

// The program's help: the HTML pages of the help folder, with a contents list, back and
// forward, and a search across every page.
class frmHelp : public QWidget {
    Q_OBJECT
public:
    explicit frmHelp(QWidget* parent = nullptr);
    // Shows a page by its name ("index.html", "Camera Capture.html", "scenarios.html#fields");
    // the compiled-help form "Help.chm::/Camera%20Capture.html" names the same page.
    void ShowPage(const QString& page);
    // Lists the pages that hold every word of the text; an empty text shows the contents again.
    void Search(const QString& text);
    QTextBrowser* browser() const { return m_browser; }
    QListWidget* topics() const { return m_topics; }

private:
    void showContents();
    void markCurrentTopic(const QUrl& shown);

    QTextBrowser* m_browser;
    QListWidget* m_topics;
    QLabel* m_topicsTitle;
    QLineEdit* m_search;
    QPushButton* m_back;
    QPushButton* m_forward;
    bool m_showingResults = false;
    QString m_searchWords;
};

} // namespace rb::gui
