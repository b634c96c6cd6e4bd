#include "ScriptText.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace rb::media::script {

namespace {

bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// One line read left to right; every failure names what was expected where.
class LineReader {
public:
    LineReader(const std::string& line, int number) : m_s(line), m_line(number) {}

    bool Read(Statement* st, bool* empty) {
        st->line = m_line;
        skipBlanks();
        *empty = atEnd();
        if (*empty) return true;
        std::string first;
        if (!name(&first)) return fail("a name is expected at \"" + rest() + "\"");
        skipBlanks();
        if (SameName(first, "return") && !peek('=')) {
            st->isReturn = true;
            if (!expression(&st->expression)) return false;
        } else {
            if (!take('=')) return fail("\"=\" is expected after " + first);
            st->target = first;
            if (!expression(&st->expression)) return false;
        }
        skipBlanks();
        if (!atEnd()) return fail("unexpected text \"" + rest() + "\"");
        return true;
    }

    const std::string& Error() const { return m_error; }

private:
    bool fail(const std::string& why) {
        if (m_error.empty()) m_error = "line " + std::to_string(m_line) + ": " + why;
        return false;
    }
    bool atEnd() const { return m_i >= m_s.size() || m_s[m_i] == '#'; }
    void skipBlanks() {
        while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\r'))
            ++m_i;
    }
    bool peek(char c) {
        skipBlanks();
        return m_i < m_s.size() && m_s[m_i] == c;
    }
    bool take(char c) {
        if (!peek(c)) return false;
        ++m_i;
        return true;
    }
    std::string rest() const {
        std::string r = m_s.substr(m_i, 40);
        while (!r.empty() && (r.back() == '\r' || r.back() == ' '))
            r.pop_back();
        // A zero byte would end the message wherever it is shown.
        for (char& c : r)
            if (c == '\0') c = '?';
        return r;
    }
    bool name(std::string* out) {
        skipBlanks();
        if (m_i >= m_s.size() || !isNameStart(m_s[m_i])) return false;
        const size_t from = m_i;
        while (m_i < m_s.size() && isNameChar(m_s[m_i]))
            ++m_i;
        *out = m_s.substr(from, m_i - from);
        return true;
    }

    bool expression(Expression* e) {
        std::string n;
        if (!name(&n)) return fail("a function or a clip is expected at \"" + rest() + "\"");
        if (take('(')) {
            e->kind = Expression::Kind::Call;
            e->name = n;
            return arguments(&e->arguments);
        }
        e->name = n;
        e->kind = Expression::Kind::Variable;
        if (!peek('+')) return true;
        e->kind = Expression::Kind::Join;
        e->joined.push_back(n);
        while (peek('+')) {
            if (m_s.compare(m_i, 2, "++") != 0) return fail("\"++\" is expected to join clips");
            m_i += 2;
            std::string next;
            if (!name(&next)) return fail("a clip is expected after \"++\"");
            if (peek('('))
                return fail("only clips can be joined with \"++\", not the call " + next + "(...)");
            e->joined.push_back(next);
        }
        return true;
    }

    bool arguments(std::vector<Argument>* args) {
        if (take(')')) return true;
        for (;;) {
            Argument a;
            if (!argument(&a)) return false;
            args->push_back(std::move(a));
            if (take(')')) return true;
            if (!take(',')) {
                if (m_i >= m_s.size() || m_s[m_i] == '#') return fail("the closing \")\" is missing");
                return fail("\",\" or \")\" is expected at \"" + rest() + "\"");
            }
        }
    }

    bool argument(Argument* a) {
        skipBlanks();
        if (m_i < m_s.size() && isNameStart(m_s[m_i])) {
            const size_t mark = m_i;
            std::string n;
            name(&n);
            if (take('=')) {
                a->name = n;
            } else {
                m_i = mark;
            }
        }
        return value(&a->value);
    }

    bool value(Value* v) {
        skipBlanks();
        if (m_i >= m_s.size()) return fail("the closing \")\" is missing");
        const char c = m_s[m_i];
        if (c == '"') return string(v);
        if (c == '$') {
            const size_t from = ++m_i;
            while (m_i < m_s.size() && std::isxdigit(static_cast<unsigned char>(m_s[m_i])))
                ++m_i;
            if (m_i == from || m_i - from > 8) return fail("a colour is written $RRGGBB");
            v->kind = Value::Kind::Number;
            v->text = m_s.substr(from - 1, m_i - from + 1);
            v->number = double(std::strtoul(m_s.substr(from, m_i - from).c_str(), nullptr, 16));
            return true;
        }
        if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) return number(v);
        if (isNameStart(c)) {
            std::string n;
            name(&n);
            if (peek('(')) return fail("a call inside the arguments of another is not read: " + n + "(...)");
            if (SameName(n, "true") || SameName(n, "false")) {
                v->kind = Value::Kind::Bool;
                v->number = SameName(n, "true") ? 1 : 0;
            } else {
                v->kind = Value::Kind::Name;
            }
            v->text = n;
            return true;
        }
        return fail("a value is expected at \"" + rest() + "\"");
    }

    bool number(Value* v) {
        const size_t from = m_i;
        if (m_s[m_i] == '-' || m_s[m_i] == '+') ++m_i;
        bool digits = false, point = false;
        while (m_i < m_s.size()) {
            const char d = m_s[m_i];
            if (std::isdigit(static_cast<unsigned char>(d))) {
                digits = true;
            } else if (d == '.' && !point) {
                point = true;
            } else {
                break;
            }
            ++m_i;
        }
        if (!digits) {
            m_i = from;
            return fail("a number is expected at \"" + rest().substr(0, 20) + "\"");
        }
        v->kind = Value::Kind::Number;
        v->text = m_s.substr(from, m_i - from);
        v->whole = !point;
        v->number = std::strtod(v->text.c_str(), nullptr);
        // AviSynth holds whole numbers in 32 bits and the others as single-precision floats;
        // a number beyond those is refused here rather than wrapped into a wrong one later.
        const bool fits = v->whole ? v->number >= double(INT32_MIN) && v->number <= double(INT32_MAX)
                                   : std::isfinite(v->number) && std::fabs(v->number) <= double(FLT_MAX);
        if (!fits) return fail("number too large");
        return true;
    }

    bool string(Value* v) {
        v->kind = Value::Kind::String;
        if (m_s.compare(m_i, 3, "\"\"\"") == 0) {
            const size_t end = m_s.find("\"\"\"", m_i + 3);
            if (end == std::string::npos) return fail("a \"\"\" string is not closed");
            v->text = m_s.substr(m_i + 3, end - m_i - 3);
            m_i = end + 3;
            return noZeroByte(*v);
        }
        const size_t end = m_s.find('"', m_i + 1);
        if (end == std::string::npos) return fail("a string is not closed: the \" at its end is missing");
        v->text = m_s.substr(m_i + 1, end - m_i - 1);
        m_i = end + 1;
        return noZeroByte(*v);
    }

    // A file name or a text with a zero byte in it would be cut short there by every call
    // that takes it.
    bool noZeroByte(const Value& v) {
        if (v.text.find('\0') == std::string::npos) return true;
        return fail("a text holds a NUL character (a zero byte), which no file name or text can hold");
    }

    const std::string& m_s;
    int m_line;
    size_t m_i = 0;
    std::string m_error;
};

} // namespace

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

ScriptText ReadScriptText(const std::string& text) {
    ScriptText out;
    if (text.size() > kMaxScriptBytes) {
        out.error = "the script is larger than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MB";
        return out;
    }
    size_t from = 0;
    int number = 0;
    // A byte order mark some editors write is not part of the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) from = 3;
    while (from <= text.size()) {
        ++number;
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        if (end - from > kMaxLine) {
            out.error = "line " + std::to_string(number) + ": the line is longer than " +
                        std::to_string(kMaxLine / 1024) + " KB";
            return out;
        }
        const std::string line = text.substr(from, end - from);
        Statement st;
        bool empty = false;
        LineReader reader(line, number);
        if (!reader.Read(&st, &empty)) {
            out.error = reader.Error();
            return out;
        }
        if (!empty) out.statements.push_back(std::move(st));
        if (end == text.size()) break;
        from = end + 1;
    }
    return out;
}

} // namespace rb::media::script
