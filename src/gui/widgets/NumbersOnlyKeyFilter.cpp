/*
 * An event filter that lets a key press through unless its typed text holds a character
 * IsNumbersOnlyKey rejects. Such a press is swallowed, and a tip is shown under the middle of the
 * box.
 */
#include "NumbersOnlyKeyFilter.h"

#include "core/text/TextHelpers.h"

#include <QKeyEvent>
#include <QToolTip>
#include <QWidget>

namespace rb::gui {

NumbersOnlyKeyFilter* NumbersOnlyKeyFilter::Install(QWidget* box) {
    // The filter is parented to the box, so it is deleted along with the box.
    auto* f = new NumbersOnlyKeyFilter(box);
    box->installEventFilter(f);
    return f;
}

QString NumbersOnlyKeyFilter::TipText() {
    return QStringLiteral("Numbers only.");
}

bool NumbersOnlyKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    if (ke->key() == Qt::Key_Backspace) return false;
    // Shortcuts (copy, paste, select all) type nothing, so they are not the filter's business.
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = ke->text();
    // Keys with no printable text, such as arrows, Enter or Tab, reach the box unchanged.
    if (text.isEmpty() || !text.at(0).isPrint()) return false;
    for (const QChar c : text)
        if (!IsNumbersOnlyKey(c.unicode())) {
            if (auto* box = qobject_cast<QWidget*>(watched))
                QToolTip::showText(box->mapToGlobal(QPoint(box->width() / 2, box->height())), TipText(), box);
            return true;
        }
    return false;
}

} // namespace rb::gui
