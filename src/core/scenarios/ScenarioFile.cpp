#include "ScenarioFile.h"

#include "core/files/FileHelpers.h"

#include <QFile>
#include <pugixml.hpp>

namespace rb {

namespace {

QByteArray escaped(const QString& value) {
    QByteArray out;
    const QByteArray raw = value.toUtf8();
    out.reserve(raw.size());
    for (const char c : raw) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        // Line breaks inside a value would be folded by any XML reader; keep them as references.
        case '\r':
            out += "&#13;";
            break;
        case '\n':
            out += "&#10;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

void appendText(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += c.value();
        else if (c.type() == pugi::node_element)
            appendText(c, out);
    }
}

} // namespace

QByteArray ScenarioFileBytes(const Scenario& s) {
    QByteArray out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
    out += "<XML_DIZ_INFO>\r\n";
    out += "\t<MASTER_PAD_VERSION_INFO>\r\n";
    for (const ScenarioField& f : ScenarioFields()) {
        const QString& v = s.*(f.member);
        out += "\t\t<";
        out += f.element;
        if (v.isEmpty()) {
            out += " />\r\n";
            continue;
        }
        out += '>';
        out += escaped(v);
        out += "</";
        out += f.element;
        out += ">\r\n";
    }
    out += "\t</MASTER_PAD_VERSION_INFO>\r\n";
    out += "</XML_DIZ_INFO>\r\n";
    out += "\r\n";
    return out;
}

bool WriteScenarioFile(const QString& path, const Scenario& s) {
    return WriteFileAtomic(path, ScenarioFileBytes(s));
}

bool ScenarioDocument::load(const QString& path) {
    m_values.clear();
    pugi::xml_document doc;
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result r = doc.load_file(QFile::encodeName(path).constData(), options);
    m_parsed = static_cast<bool>(r);
    m_code = static_cast<int>(r.status);
    m_reason = QString::fromUtf8(r.description());
    if (!m_parsed) return false;
    for (pugi::xml_node root = doc.child("XML_DIZ_INFO"); root; root = root.next_sibling("XML_DIZ_INFO")) {
        for (pugi::xml_node info = root.child("MASTER_PAD_VERSION_INFO"); info;
             info = info.next_sibling("MASTER_PAD_VERSION_INFO")) {
            for (pugi::xml_node e = info.first_child(); e; e = e.next_sibling()) {
                if (e.type() != pugi::node_element) continue;
                const QString name = QString::fromUtf8(e.name());
                if (m_values.contains(name)) continue;
                std::string text;
                appendText(e, text);
                m_values.insert(name, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            }
        }
    }
    return true;
}

QString ScenarioDocument::parseMessage() const {
    return QString::number(m_code) + QStringLiteral("\r\n") + m_reason;
}

std::optional<QString> ScenarioDocument::value(const QString& element) const {
    const auto it = m_values.constFind(element);
    if (it == m_values.constEnd()) return std::nullopt;
    return *it;
}

} // namespace rb
