#pragma once
#include <QFrame>

namespace rb::gui {
// A clickable patch of colour (the options' colour pickers).
class ColorSwatch : public QFrame {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);
    void setValue(qint32 value);
    qint32 value() const { return m_value; }
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* ev) override;

private:
    qint32 m_value = 0;
};
} // namespace rb::gui
