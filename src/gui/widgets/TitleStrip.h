#pragma once
#include <QPixmap>
#include <QWidget>

class QLabel;

namespace rb::gui {

// A window's title strip: the options' title colour (or the title look picture, when the
// edition names one) behind a title label whose text colour is the options' text colour.
class TitleStrip : public QWidget {
public:
    explicit TitleStrip(QWidget* parent) : QWidget(parent) {}
    // Takes the colours and picture of the options; the title stays readable when both
    // colours are the same.
    void applyLook(QLabel* title);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_colour;
    QPixmap m_picture;
};

// Gives a widget a filled background (window and button roles) of the colour.
void SetBackColour(QWidget* w, const QColor& c, bool buttonsToo = false);

} // namespace rb::gui
