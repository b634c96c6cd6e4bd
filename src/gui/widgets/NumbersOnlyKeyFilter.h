#pragma once
// The key filter of the number boxes: "-", the digits and Backspace pass; any other typed
// character is swallowed and a "Numbers only." tip pops up at the box. Pasted text is not
// filtered, nor are keys that type nothing (arrows, Delete, shortcuts).
#include <QObject>

class QWidget;

namespace rb::gui {

class NumbersOnlyKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit NumbersOnlyKeyFilter(QObject* parent = nullptr) : QObject(parent) {}
    // Installs one filter (owned by the box) on the box.
    static NumbersOnlyKeyFilter* Install(QWidget* box);

    static QString TipText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace rb::gui
