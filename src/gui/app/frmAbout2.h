#pragma once
#include <QDialog>

class QPlainTextEdit;
class QTabBar;

namespace rb::gui {

// The product identity, links to the product's pages and the credits.
class frmAbout2 : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout2(QWidget* parent = nullptr);
    // The credits text with "[PROG_COMPANY_URL]" replaced by the site address.
    static QString CreditsText();

private:
    void showPage(const QString& key);
    QTabBar* m_tabs;
    QWidget* m_picAbout;
    QWidget* m_picCredits;
};

} // namespace rb::gui
