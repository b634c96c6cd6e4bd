#pragma once
#include <QWidget>

class QLabel;

namespace rb::gui {

// The borderless window shown while the program loads.
class g_frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit g_frmSplash(QWidget* parent = nullptr);
    void setStatus(const QString& text);
    QString status() const;
    // Raises the window's opacity in 26 steps, letting the window repaint between them.
    void FadeIn();

protected:
    void mouseDoubleClickEvent(QMouseEvent* ev) override;

private:
    QLabel* m_stat;
};

// Puts the text into the splash's status line while the splash shows and the option
// "Display splash screen" allows it.
void SetSplashStatus(const QString& text);
void SetSplashWindow(g_frmSplash* splash);
// The start-up sets it true before the splash shows; loading the options sets it from the option.
extern bool g_bDisplaySplash;

} // namespace rb::gui
