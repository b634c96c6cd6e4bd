#pragma once
#include <QLabel>

namespace rb::gui {
// A label that acts as a link: underlined, hand cursor, clicked() on a left click.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);
    void setLinkColor(const QColor& c);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* ev) override;
};
} // namespace rb::gui
