#pragma once
// What a run makes of a conversion's error event. The control's message is a first line ("Error
// opening the codec") and, on the lines after it, the file it is about and the system's reason
// ("No space left on device"); the current label, the item's row, the log and the error box
// each show it in their own way.
#include <QString>

namespace rb::run {

class ConversionError {
public:
    ConversionError(int code, const QString& message);

    // Reported where nothing went wrong for the user: passed over.
    bool ignored() const;
    // The source ended before its stated length: a line for the log, and the item still converts.
    bool warning() const;
    QString warningLine() const;

    // "<message> (<code>)"
    QString label() const;
    // "Conversion Error (<code>)"
    QString rowText() const;
    // The first line without its "Error", the code, and what the other lines say, on one line.
    QString logLine() const;
    // The error box, once per run.
    QString boxText() const;

private:
    int m_code;
    QString m_message;
    QString m_first;   // the first line, "Error" taken out; none for a message of one line
    QString m_details; // the lines after it; the whole message when it is one line
};

} // namespace rb::run
