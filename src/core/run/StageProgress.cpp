#include "StageProgress.h"

#include "core/convert/ControlSettings.h"

#include <QtGlobal>

namespace rb::run {

int StageProgress::Value(int handed, int busy, int percents, int steps, int count) {
    // Past the last step the bar is full, whatever count the stage announced.
    if (busy == 0 && handed >= steps) return 100 * count;
    return qMax(0, (handed - busy) * 100 + percents);
}

QString StageProgress::Text(int value, int count) {
    const int n = qMax(1, count);
    return QString::number(RoundHalfEven(double(value) / n)) + QStringLiteral(" %");
}

} // namespace rb::run
