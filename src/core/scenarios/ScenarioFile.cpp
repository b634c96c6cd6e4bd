#include "ScenarioFile.h"

#include "core/files/FileHelpers.h"

#include <QFile>
#include <pugixml.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The text content of an element: the text of every node below it, in document order. The
// tree is walked without recursion, since a file may nest elements deeper than any stack.
void appendText(const pugi::xml_node& node, std::string& out) {
    pugi::xml_node c = node.first_child();
    while (c) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            out += c.value();
        } else if (c.type() == pugi::node_element && c.first_child()) {
            c = c.first_child();
            continue;
        }
        while (c && !c.next_sibling()) {
            c = c.parent();
            if (c == node) c = pugi::xml_node();
        }
        if (c) c = c.next_sibling();
    }
}

// A scenario is a couple of kilobytes; a file far beyond that is not one.
constexpr qint64 kMaxScenarioBytes = 16LL * 1024 * 1024;

// The file's bytes, as the parser reports a file it cannot read. Only ordinary files are
// read, and opening does not wait: a pipe (or a link to one) named like a scenario would
// otherwise hold the reader forever.
pugi::xml_parse_status readScenarioBytes(const QString& path, QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return pugi::status_file_not_found;
    pugi::xml_parse_status status = pugi::status_ok;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxScenarioBytes) {
        status = pugi::status_io_error;
    } else {
        bytes.resize(qsizetype(st.st_size));
        qsizetype have = 0;
        while (have < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                status = pugi::status_io_error;
                break;
            }
            if (n == 0) break;
            have += n;
        }
        bytes.truncate(have);
    }
    ::close(fd);
    return status;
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

SaveResult WriteScenarioFile(const QString& path, const Scenario& s) {
    QString why;
    if (!WriteFileAtomic(path, ScenarioFileBytes(s), &why)) return SaveResult::Failed(why);
    return {};
}

bool ScenarioDocument::load(const QString& path) {
    m_values.clear();
    pugi::xml_document doc;
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    pugi::xml_parse_result r;
    QByteArray bytes;
    r.status = path.contains(QChar(0)) ? pugi::status_file_not_found : readScenarioBytes(path, bytes);
    if (r.status == pugi::status_ok) r = doc.load_buffer(bytes.constData(), size_t(bytes.size()), options);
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
