#include "frmHelp.h"

#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "gui/widgets/WindowHelpers.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace rb::gui {

frmHelp::frmHelp(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(AppTitle() + QStringLiteral(" Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormIcon(this, QStringLiteral("AAA"));
    auto* lay = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("Back"), this);
    auto* forward = new QPushButton(QStringLiteral("Forward"), this);
    auto* home = new QPushButton(QStringLiteral("Contents"), this);
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(home);
    bar->addStretch(1);
    lay->addLayout(bar);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setSearchPaths({DataDir() + QStringLiteral("help")});
    lay->addWidget(m_browser, 1);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(home, &QPushButton::clicked, this, [this] { ShowPage(QStringLiteral("index.html")); });
    resize(640, 520);
    ShowPage(QStringLiteral("index.html"));
}

void frmHelp::ShowPage(const QString& page) { m_browser->setSource(QUrl::fromLocalFile(DataDir() + QStringLiteral("help/") + page)); }

} // namespace rb::gui
