/*
 * Splits a converter error message into a first line and detail lines, then formats the code and
 * these parts for a row, a log line and a message box.
 */
#include "ConversionError.h"

#include "media/convert/ConvertErrors.h"

#include <QStringList>

namespace rb::run {

ConversionError::ConversionError(int code, const QString& message) : m_code(code), m_message(message) {
    // With no CR, m_first is empty and the whole message stays in the details. "Error X\r\nfile a"
    // gives first " X" and details "file a"; "disk full" gives first "" and details "disk full".
    const int cr = message.indexOf(QLatin1Char('\r'));
    m_first = cr < 0 ? QString() : message.left(cr);
    // Every "Error" in the line is removed, not only a leading one, and the spaces around it stay.
    m_first.remove(QLatin1String("Error"));
    // SkipEmptyParts drops blank lines, so "\r\n\r\n" runs leave no empty detail lines.
    QStringList lines = message.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (message.contains(QLatin1Char('\r')) && !lines.isEmpty()) lines.removeFirst();
    m_details = lines.join(QStringLiteral("\r\n"));
}

bool ConversionError::ignored() const {
    // The message text is tested as well as the code.
    return m_code == 6 || m_message.contains(QLatin1String("Audio encoding failed"));
}

bool ConversionError::warning() const {
    return m_code == media::kSourceEndedEarly || m_code == media::kNote;
}

QString ConversionError::warningLine() const {
    // The text up to the first CR, or the whole message when there is none.
    return m_message.section(QLatin1Char('\r'), 0, 0);
}

QString ConversionError::label() const {
    return m_message + QStringLiteral(" (") + QString::number(m_code) + QLatin1Char(')');
}

QString ConversionError::rowText() const {
    return QStringLiteral("Conversion Error (") + QString::number(m_code) + QLatin1Char(')');
}

QString ConversionError::logLine() const {
    // The rest of the message says which file and why (a full disk is no codec's fault).
    const QString details =
        m_details.isEmpty()
            ? QString()
            : QStringLiteral(": ") + QString(m_details).replace(QStringLiteral("\r\n"), QStringLiteral("; "));
    // The details become one line; for example, first " X", code 5 and details "a\r\nb" give " X
    // (5): a; b".
    return m_first + QStringLiteral(" (") + QString::number(m_code) + QLatin1Char(')') + details;
}

QString ConversionError::boxText() const {
    return QStringLiteral("Erorr:") + m_first + QStringLiteral(" (") + QString::number(m_code) +
           QStringLiteral(")\r\n\r\n") +
           (m_details.isEmpty() ? QString() : m_details + QStringLiteral("\r\n\r\n")) +
           QStringLiteral("Format is not supported!\r\n\r\nTry to set a different Codec, FPS, Rate or "
                          "the format himself.") +
           QString(17, QLatin1Char(' '));
}

} // namespace rb::run
