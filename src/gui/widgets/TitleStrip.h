#pragma once
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace rb::gui {

// The title text colour that reads on a strip: the chosen colour, unless it is too close to
// the strip's (both black on a fresh setup, for one), then black or white, whichever stands
// out more.
QColor ReadableTitleColour(const QColor& text, const QColor& strip);

// A window's title strip: the options' title colour (or the title look picture, when the
// edition names one) behind a title label whose text colour is the options' text colour,
// kept readable by ReadableTitleColour. Every window's strip is one of these.
class TitleStrip : public QWidget {
public:
    explicit TitleStrip(QWidget* parent) : QWidget(parent) {}
    // Takes the colours and picture of the options for the strip and its title label.
    void applyLook(QLabel* title);
    // Shows other colours (a colour just picked in the options window) without storing them.
    void setColours(const QColor& strip, const QColor& text);
    QColor colour() const { return m_colour; }
    QLabel* titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_colour = Qt::black;
    QPixmap m_picture;
    QPointer<QLabel> m_title;
};

// Gives a widget a filled background (window and button roles) of the colour.
void SetBackColour(QWidget* w, const QColor& c, bool buttonsToo = false);

} // namespace rb::gui
