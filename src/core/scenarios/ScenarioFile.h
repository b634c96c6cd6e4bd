#pragma once
// The scenario file: a small XML file with one element per field under
// XML_DIZ_INFO/MASTER_PAD_VERSION_INFO, CR LF line ends and tab indents.
#include "Scenario.h"
#include "core/files/FileResult.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace rb {

// The whole file's bytes: declaration, the two wrapping elements, the 24 fields in order
// (an empty value as an empty-element tag) and a final empty line. "&", "<" and ">" in a
// value are escaped so that the file stays readable and reads back the same text.
QByteArray ScenarioFileBytes(const Scenario& s);
// Replaces the file atomically; when it cannot be written nothing is left behind.
SaveResult WriteScenarioFile(const QString& path, const Scenario& s);

// One parse of a scenario file.
class ScenarioDocument {
public:
    // Parses the file; false when it is missing or not well-formed XML.
    bool load(const QString& path);
    bool parsed() const { return m_parsed; }
    // The parser's status number and its reason text.
    int errorCode() const { return m_code; }
    QString reason() const { return m_reason; }
    // The message shown for a failed parse: the code, CR LF, the reason.
    QString parseMessage() const;
    // The text content of XML_DIZ_INFO/MASTER_PAD_VERSION_INFO/<element> (the first one in
    // document order); nullopt when there is no such element or the parse failed.
    std::optional<QString> value(const QString& element) const;

private:
    bool m_parsed = false;
    int m_code = 0;
    QString m_reason;
    QHash<QString, QString> m_values;
};

} // namespace rb
