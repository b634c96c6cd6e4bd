#pragma once
// Small window services: icons, on-top placement, drop-down height, the gradient fill of
// the progress cells and centring of the next dialog.
#include <QColor>
#include <QRect>
#include <QString>

class QComboBox;
class QPainter;
class QWidget;

namespace rb::gui {

// Colours are kept as 32-bit values with red in the low byte.
QColor ColorFromValue(qint64 value);
qint32 ValueFromColor(const QColor& c);

// Gives the window (and, when asked, its top-level owner) the named icon.
void SetFormIcon(QWidget* window, const QString& iconName, bool alsoSetOwner = true);
void SetOnTop(QWidget* window, bool onTop);
bool IsOnTop();
void SetComboDropHeight(QComboBox* combo, int visibleRows);
// A horizontal gradient from `from` at the left to `to` at the right; a solid fill of `to`
// when the painter cannot draw gradients.
void GradientFillRect(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to);
// Centres the next window that is shown (only that one) on the owner, or on the screen.
void CentreNextDialog(QWidget* owner, bool centreOnOwner);
// Moves a window, without resizing it, onto the centre of its owner window (kept on the
// owner's screen).
void CentreOn(QWidget* window, QWidget* owner);

} // namespace rb::gui
