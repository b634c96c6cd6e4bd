/*
 * A borderless, always-on-top splash window that shows the program title, the version and one
 * status line, and is deleted when closed. Its background uses the stored application colour, or
 * white when none is stored, and it is centred on its screen. The start-up code registers it
 * through SetSplashWindow, and SetSplashStatus then writes into it only while g_bDisplaySplash is
 * true and the window still exists. FadeIn pumps the event loop between opacity steps, so the
 * window can close itself part way through.
 */
#include "g_frmSplash.h"

#include "core/settings/Identity.h"
#include "core/settings/StartupRules.h"
#include "gui/widgets/WindowHelpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace rb::gui {

bool g_bDisplaySplash = false;

namespace {
// A QPointer clears itself when the splash is deleted, which WA_DeleteOnClose does after close()
// or a double-click, so SetSplashStatus finds null instead of a destroyed window.
QPointer<g_frmSplash> g_splash;
}

g_frmSplash::g_frmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("g_frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(AppTitle());
    setFixedSize(TwipsToPixels(4020), TwipsToPixels(1245));
    SetFormIcon(this, QStringLiteral("AAA"));
    SetOnTop(this, true);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 6);
    lay->setSpacing(2);
    auto* picTitle = new QWidget(this);
    picTitle->setObjectName(QStringLiteral("picTitle"));
    auto* titleLay = new QVBoxLayout(picTitle);
    titleLay->setContentsMargins(10, 8, 10, 2);
    auto* lblAppTitle = new QLabel(AppTitle(), picTitle);
    lblAppTitle->setObjectName(QStringLiteral("lblAppTitle"));
    QFont f = lblAppTitle->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    lblAppTitle->setFont(f);
    titleLay->addWidget(lblAppTitle);
    auto* lblVersion = new QLabel(QStringLiteral("Version ") + InsideVersion, picTitle);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    titleLay->addWidget(lblVersion);
    lay->addWidget(picTitle);
    m_stat = new QLabel(QStringLiteral("Loading..."), this);
    m_stat->setObjectName(QStringLiteral("lblStat"));
    m_stat->setContentsMargins(10, 0, 10, 0);
    lay->addWidget(m_stat);

    QPalette pal = palette();
    // AppColour holds the colour as a number in text form; when it is empty the window is plain
    // white.
    pal.setColor(QPalette::Window, AppColour.isEmpty() ? QColor(Qt::white) : ColorFromValue(AppColour.toLongLong()));
    setPalette(pal);
    setAutoFillBackground(true);
    picTitle->setPalette(pal);
    picTitle->setAutoFillBackground(true);

    // Moves the window so that the centre of its rectangle lands on the centre of the screen; with
    // no screen it stays where it was created.
    if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
}

void g_frmSplash::setStatus(const QString& text) {
    m_stat->setText(text);
    // repaint() draws at once rather than waiting for the event loop, so the new text shows even
    // while loading code keeps the UI thread busy.
    m_stat->repaint();
}

QString g_frmSplash::status() const { return m_stat->text(); }

void g_frmSplash::FadeIn() {
    // processEvents can deliver a double-click that closes and deletes this window, so every step
    // checks the guarded pointer before touching it again.
    QPointer<g_frmSplash> self(this);
    // Alpha runs 0, 10, …, 250, which is 26 steps, and each waits about 5 ms while handling
    // events; the last step is only 250/255, so full opacity is set afterwards.
    for (int alpha = 0; alpha <= 250 && self; alpha += 10) {
        setWindowOpacity(alpha / 255.0);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() <= 5 && self) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (self) setWindowOpacity(1.0);
}

void g_frmSplash::mouseDoubleClickEvent(QMouseEvent*) { close(); }

void SetSplashStatus(const QString& text) {
    if (g_bDisplaySplash && g_splash) g_splash->setStatus(text);
}

void SetSplashWindow(g_frmSplash* splash) { g_splash = splash; }

} // namespace rb::gui
