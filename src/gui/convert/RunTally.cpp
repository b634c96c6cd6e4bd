#include "RunTally.h"

namespace rb::gui {

void RunTally::reset() {
    m_preparing = 0;
    m_started.clear();
    m_failed.clear();
    m_converted.clear();
}

void RunTally::DrowProgress(int row, const QString& text, bool percent) {
    if (!percent) {
        if (text == QLatin1String("Preparing...")) {
            m_preparing = row;
        } else if (text == QLatin1String("Done.")) {
            // The control clears its destination when a conversion produced nothing.
            if (m_started.contains(row) && !m_failed.contains(row) && !m_control.DestinationFile().isEmpty())
                m_converted.insert(row);
        } else if (text != QLatin1String("Aborted.")) {
            m_failed.insert(row); // an error of the conversion or of opening the source
        }
    }
    m_items.DrowProgress(row, text, percent);
}

void RunTally::Start() {
    m_started.insert(m_preparing);
    m_control.Start();
}

} // namespace rb::gui
