/*
 * Turns the text of an effects script into statement trees in two passes. Lexer cuts the whole
 * text into tokens, and Parser reads those tokens by recursive descent into Node trees.
 * ReadScriptText first refuses oversized scripts and lines, then runs the two passes in that order
 * over the same string, which both hold by reference. A lexing failure does not stop things at
 * once: the Lexer ends its tokens with an Error token, and the Parser reports that token's message
 * when it reaches it. On any failure the result holds only the error, never part of the
 * statements.
 */
#include "ScriptText.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace rb::media::script {

namespace {

// The cast to unsigned char keeps bytes above 127 valid arguments for the <cctype> functions.
bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
// A newline is not blank, because it ends a statement and becomes its own token.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string lineText(int line) {
    return "line " + std::to_string(line) + ": ";
}

// `number` is set only for Int and Float tokens. `at` is a byte offset into the script, used to
// quote the text after an error.
struct Token {
    enum class Kind { Name, Int, Float, String, Op, Newline, End, Error };
    Kind kind = Kind::End;
    std::string text; // the name, the string, the operator, or the error
    double number = 0;
    int line = 0;
    size_t at = 0; // where it starts in the text
};

// The text cut into tokens. Comments and joined lines leave none; a failure ends the tokens
// with an Error one, told only if the reading gets that far.
class Lexer {
public:
    // Lexing starts at `from`, which is past any byte order mark, while m_line still starts at 1.
    explicit Lexer(const std::string& s, size_t from) : m_s(s), m_i(from) {}

    std::vector<Token> Run() {
        while (m_i < m_s.size()) {
            const char c = m_s[m_i];
            if (isBlank(c)) {
                ++m_i;
            } else if (c == '\n') {
                push(Token::Kind::Newline, "\n", m_i);
                ++m_i;
                ++m_line;
            } else if (c == '#') {
                while (m_i < m_s.size() && m_s[m_i] != '\n')
                    ++m_i;
            } else if (m_s.compare(m_i, 2, "/*") == 0) {
                if (!blockComment("/*", "*/", false)) break;
            } else if (m_s.compare(m_i, 2, "[*") == 0) {
                if (!blockComment("[*", "*]", true)) break;
            } else if (c == '\\') {
                if (!continuation()) break;
            } else if (c == '"') {
                if (!string()) break;
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && m_i + 1 < m_s.size() &&
                        std::isdigit(static_cast<unsigned char>(m_s[m_i + 1])) && !afterValue())) {
                // Reached for a digit, or for a "." followed by a digit when no value stands
                // before it, so `a = .5` reads 0.5.
                if (!number()) break;
            } else if (c == '$') {
                if (!colour()) break;
            } else if (isNameStart(c)) {
                const size_t from = m_i;
                while (m_i < m_s.size() && isNameChar(m_s[m_i]))
                    ++m_i;
                push(Token::Kind::Name, m_s.substr(from, m_i - from), from);
            } else if (!op()) {
                break;
            }
        }
        // The token list always ends with exactly one End or Error token, so Parser::peek never
        // sees an empty list.
        if (m_tokens.empty() || m_tokens.back().kind != Token::Kind::Error) push(Token::Kind::End, "", m_i);
        return std::move(m_tokens);
    }

private:
    // A token takes the line current when it is pushed. Tokens that may span lines count the lines
    // themselves.
    void push(Token::Kind kind, std::string text, size_t at, double number = 0) {
        m_tokens.push_back({kind, std::move(text), number, m_line, at});
    }
    // Records the error as the last token and returns false, so callers can write `return
    // fail(...)` and Run's loop then breaks.
    bool fail(int line, const std::string& why) {
        m_tokens.push_back({Token::Kind::Error, lineText(line) + why, 0, line, m_i});
        return false;
    }
    // Whether the token before ends a value, so that a "." after it begins a call.
    bool afterValue() const {
        // In `a = .5` the token before is the operator "=", so the "." begins a number.
        if (m_tokens.empty()) return false;
        const Token& t = m_tokens.back();
        return t.kind == Token::Kind::Name || t.kind == Token::Kind::Int || t.kind == Token::Kind::Float ||
               t.kind == Token::Kind::String || (t.kind == Token::Kind::Op && t.text == ")");
    }
    // Advances m_line by the newlines between two offsets.
    void countLines(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            m_line += m_s[i] == '\n';
    }

    // A comment over several lines still ends the statement before it.
    bool blockComment(const char* open, const char* close, bool nests) {
        const int first = m_line;
        const size_t from = m_i;
        int depth = 0;
        while (m_i < m_s.size()) {
            if (m_s.compare(m_i, 2, open) == 0) {
                if (depth == 0 || nests) ++depth;
                m_i += 2;
            } else if (m_s.compare(m_i, 2, close) == 0) {
                m_i += 2;
                if (--depth == 0) break;
            } else {
                ++m_i;
            }
        }
        if (depth != 0) {
            m_i = from;
            return fail(first, std::string("a comment opened with ") + open + " is not closed");
        }
        const int before = m_line;
        countLines(from, m_i);
        if (m_line != before) push(Token::Kind::Newline, "\n", m_i);
        return true;
    }

    // A "\" last on a line joins the next one to it; one first on a line joins it to the line
    // before.
    bool continuation() {
        // Trailing case: the "\n" after the "\" gets no Newline token but is still counted in
        // m_line, so "a = 1 + \\\n 2" reads as "a = 1 + 2". At the end of the text m_i goes past
        // the size, which simply ends Run's loop.
        size_t j = m_i + 1;
        while (j < m_s.size() && isBlank(m_s[j]))
            ++j;
        if (j >= m_s.size() || m_s[j] == '\n') {
            if (j < m_s.size()) ++m_line;
            m_i = j + 1;
            return true;
        }
        size_t k = m_i;
        while (k > 0 && isBlank(m_s[k - 1]))
            --k;
        // Leading case: only the latest Newline token is removed, which joins this line to the one
        // before. The "\" itself is then skipped.
        if (k == 0 || m_s[k - 1] == '\n') {
            if (!m_tokens.empty() && m_tokens.back().kind == Token::Kind::Newline) m_tokens.pop_back();
            ++m_i;
            return true;
        }
        return fail(m_line, "a \\ joins lines only at the end of a line or at the start of the next");
    }

    // Strings have no escapes. A quoted string ends at the next quote and may not cross a line,
    // while a triple-quoted one runs to the next `"""` and may span lines. The token takes the
    // line where the string began, and m_line is advanced afterwards.
    bool string() {
        const size_t from = m_i;
        std::string text;
        if (m_s.compare(m_i, 3, "\"\"\"") == 0) {
            const size_t end = m_s.find("\"\"\"", m_i + 3);
            if (end == std::string::npos) return fail(m_line, "a \"\"\" string is not closed");
            text = m_s.substr(m_i + 3, end - m_i - 3);
            m_i = end + 3;
        } else {
            const size_t end = m_s.find_first_of("\"\n", m_i + 1);
            if (end == std::string::npos || m_s[end] != '"')
                return fail(m_line, "a string is not closed: the \" at its end is missing");
            text = m_s.substr(m_i + 1, end - m_i - 1);
            m_i = end + 1;
        }
        // A file name or a text with a zero byte in it would be cut short there by every call
        // that takes it.
        if (text.find('\0') != std::string::npos)
            return fail(m_line,
                        "a text holds a NUL character (a zero byte), which no file name or text can hold");
        const int line = m_line;
        countLines(from, m_i);
        m_tokens.push_back({Token::Kind::String, std::move(text), 0, line, from});
        return true;
    }

    // Reads digits with at most one ".". "3.5" and "24." become Float. In "1.F" the "." is
    // followed by a name start, so the loop stops before it: Int 1 is read, and the "." becomes a
    // call.
    bool number() {
        const size_t from = m_i;
        bool point = false;
        while (m_i < m_s.size()) {
            const char d = m_s[m_i];
            if (d == '.' && !point && m_i + 1 < m_s.size() &&
                std::isdigit(static_cast<unsigned char>(m_s[m_i + 1]))) {
                point = true;
            } else if (d == '.' && !point && !(m_i + 1 < m_s.size() && isNameStart(m_s[m_i + 1]))) {
                point = true; // "24." is a number; "1.F" is a call on 1
            } else if (!std::isdigit(static_cast<unsigned char>(d))) {
                break;
            }
            ++m_i;
        }
        const std::string text = m_s.substr(from, m_i - from);
        // strtod sees exactly the digits and point collected, so it uses the whole text.
        const double v = std::strtod(text.c_str(), nullptr);
        // AviSynth holds whole numbers in 32 bits and the others as single-precision floats;
        // a number beyond those is refused here rather than wrapped into a wrong one later.
        // 2147483648 is let through for the minus that may stand before it.
        const bool fits = point ? std::isfinite(v) && std::fabs(v) <= double(FLT_MAX) : v <= 2147483648.0;
        // "2147483649" is refused here. "2147483648" passes, and primary refuses it later unless a
        // minus stands before it.
        if (!fits) return fail(m_line, "number too large");
        push(point ? Token::Kind::Float : Token::Kind::Int, text, from, v);
        return true;
    }

    // A "$" followed by 1 to 8 hex digits is read in base 16, so "$FF8000" becomes 16744448. The
    // token keeps the "$" in its text, which primary checks to let colours above INT32_MAX
    // through.
    bool colour() {
        const size_t from = m_i++;
        while (m_i < m_s.size() && std::isxdigit(static_cast<unsigned char>(m_s[m_i])))
            ++m_i;
        if (m_i == from + 1 || m_i - from - 1 > 8) return fail(m_line, "a colour is written $RRGGBB");
        const std::string text = m_s.substr(from, m_i - from);
        push(Token::Kind::Int, text, from, double(std::strtoul(text.c_str() + 1, nullptr, 16)));
        return true;
    }

    // Two-character operators are tried first, so "<=" is not read as "<" then "=". Any other byte
    // outside the list is an error, such as ";" or "[". A NUL byte is named "NUL" in the message.
    bool op() {
        static const char* const two[] = {"==", "!=", "<>", "<=", ">=", "&&", "||", "++"};
        for (const char* o : two)
            if (m_s.compare(m_i, 2, o) == 0) {
                push(Token::Kind::Op, o, m_i);
                m_i += 2;
                return true;
            }
        const char c = m_s[m_i];
        if (std::string("(),.=<>+-*/%!?:{}").find(c) == std::string::npos || c == '\0') {
            std::string shown(1, c);
            if (c == '\0') shown = "NUL";
            return fail(m_line, "unexpected character \"" + shown + "\"");
        }
        push(Token::Kind::Op, std::string(1, c), m_i);
        ++m_i;
        return true;
    }

    // A reference, so the script string must outlive the lexer.
    const std::string& m_s;
    size_t m_i;
    // Counted from 1 whatever `from` is.
    int m_line = 1;
    std::vector<Token> m_tokens;
};

// Each reading method returns false on failure and leaves the first message in m_error. Precedence
// comes from the order of the calls: ternary, binary by level, unary, postfix, then primary.
class Parser {
public:
    Parser(const std::string& s, std::vector<Token> tokens) : m_s(s), m_t(std::move(tokens)) {}

    // Reads every token as top-level statements. On false, Error() holds the message.
    bool Run(std::vector<NodePtr>* out) {
        if (!statements(out, nullptr)) return false;
        return true;
    }
    const std::string& Error() const { return m_error; }

private:
    // Clamps to the last token, End or Error, so looking past the end keeps returning that final
    // token.
    const Token& peek(size_t ahead = 0) const { return m_t[std::min(m_i + ahead, m_t.size() - 1)]; }
    bool isOp(const char* o, size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == Token::Kind::Op && t.text == o;
    }
    bool take(const char* o) {
        if (!isOp(o)) return false;
        ++m_i;
        return true;
    }
    // Keeps only the first message, so a later fail() during the same read cannot replace it.
    bool fail(const std::string& why) {
        if (!m_error.empty()) return false;
        // A failure of the lexer at this token is what is wrong here.
        if (peek().kind == Token::Kind::Error)
            m_error = peek().text;
        else
            m_error = lineText(peek().line) + why;
        return false;
    }
    // Error counts as a line end. The next statement then reaches primary, which reports the
    // lexer's message.
    bool lineEnds() const {
        const Token::Kind k = peek().kind;
        return k == Token::Kind::Newline || k == Token::Kind::End || k == Token::Kind::Error;
    }
    // Quotes up to 40 bytes of the source from the current token, cut at the line's end with
    // trailing CR and spaces dropped. A NUL is shown as "?" so the message is not cut short at it.
    std::string rest() const {
        const Token& t = peek();
        std::string r = m_s.substr(t.at, 40);
        r = r.substr(0, r.find('\n'));
        while (!r.empty() && (r.back() == '\r' || r.back() == ' '))
            r.pop_back();
        for (char& c : r)
            if (c == '\0') c = '?';
        return r;
    }

    // Builds a node that can still be changed. It is stored as a NodePtr to const once complete.
    std::shared_ptr<Node> node(Node::Kind kind, int line, std::string text = {}) {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->line = line;
        n->text = std::move(text);
        return n;
    }
    // Adds a kid, and refuses a tree grown too deep to be run.
    bool adopt(Node* n, NodePtr kid) {
        // depth is the longest path below the node, so a kid of depth 3 makes its parent at least
        // 4. This limits trees built by loops rather than by recursion, such as a left-leaning `a
        // ++ b ++ c`. Each Binary there is one deeper than the last, so 1000 such operators reach
        // depth 1001 and are refused.
        n->depth = std::max(n->depth, kid->depth + 1);
        n->kids.push_back(std::move(kid));
        if (n->depth > kMaxDepth) return fail("the expression is nested too deeply");
        return true;
    }

    // Statements up to the end, or to the "}" of the function `within`.
    bool statements(std::vector<NodePtr>* out, const Node* within) {
        // After each statement the line must end, or inside a function a "}" may follow directly,
        // so `function F() { return 1 }` fits on one line. At a "}" it returns true without
        // consuming it; function() consumes it.
        for (;;) {
            while (peek().kind == Token::Kind::Newline)
                ++m_i;
            if (peek().kind == Token::Kind::End) {
                if (within) return fail("the closing } of function " + within->text + " is missing");
                return true;
            }
            if (within && isOp("}")) return true;
            NodePtr st;
            if (!statement(&st, within != nullptr)) return false;
            out->push_back(std::move(st));
            if (!lineEnds() && !(within && isOp("}"))) return fail("unexpected text \"" + rest() + "\"");
        }
    }

    bool statement(NodePtr* out, bool inFunction) {
        const Token& t = peek();
        if (t.kind == Token::Kind::Name) {
            // Keywords match in any case and only by what follows them. "function" needs a name
            // after it, so `function = 1` falls through to an assignment.
            if (SameName(t.text, "function") && peek(1).kind == Token::Kind::Name) {
                if (inFunction) return fail("a function cannot be defined inside another");
                return function(out);
            }
            if (SameName(t.text, "global") && peek(1).kind == Token::Kind::Name && isOp("=", 2)) {
                auto n = node(Node::Kind::Global, t.line, peek(1).text);
                m_i += 3;
                return valueOf(n, out);
            }
            // `return = 5` assigns a variable named return instead of returning.
            if (SameName(t.text, "return") && !isOp("=", 1)) {
                auto n = node(Node::Kind::Return, t.line);
                ++m_i;
                return valueOf(n, out);
            }
            // "==" is a token of its own, so `x == 1` is not an assignment and is read as a bare
            // expression.
            if (isOp("=", 1)) {
                auto n = node(Node::Kind::Assign, t.line, t.text);
                m_i += 2;
                return valueOf(n, out);
            }
        }
        // A bare expression: the planner gives it to last.
        return valueOf(node(Node::Kind::Expression, t.line), out);
    }

    // Reads the expression and makes it the statement's only kid. `out` is set only on success.
    bool valueOf(const std::shared_ptr<Node>& n, NodePtr* out) {
        NodePtr e;
        if (!expression(&e) || !adopt(n.get(), std::move(e))) return false;
        *out = n;
        return true;
    }

    // Entered with "function" and the name at the cursor. A type is recognised only when a name or
    // quoted name follows it. For example, `(clip c, int "size", x)` gives the types clip, int and
    // val, with size optional. Types are lowered before the check, and duplicate names are found
    // without regard to case.
    bool function(NodePtr* out) {
        auto f = node(Node::Kind::Function, peek().line, peek(1).text);
        m_i += 2;
        if (!take("(")) return fail("\"(\" is expected after function " + f->text);
        if (!take(")")) {
            for (;;) {
                Parameter p;
                if (peek().kind == Token::Kind::Name &&
                    (peek(1).kind == Token::Kind::Name || peek(1).kind == Token::Kind::String)) {
                    p.type = peek().text;
                    for (char& c : p.type)
                        c = char(std::tolower(static_cast<unsigned char>(c)));
                    static const char* const types[] = {"clip", "int", "float", "string", "bool", "val"};
                    bool known = false;
                    for (const char* k : types)
                        known = known || p.type == k;
                    if (!known) return fail("unknown type " + peek().text + " in function " + f->text);
                    ++m_i;
                } else {
                    p.type = "val";
                }
                if (peek().kind != Token::Kind::Name && peek().kind != Token::Kind::String)
                    return fail("a parameter name is expected at \"" + rest() + "\"");
                p.optional = peek().kind == Token::Kind::String;
                p.name = peek().text;
                ++m_i;
                for (const Parameter& q : f->params)
                    if (SameName(q.name, p.name))
                        return fail("function " + f->text + " has two parameters named " + p.name);
                f->params.push_back(std::move(p));
                if (take(")")) break;
                if (!take(",")) return fail("\",\" or \")\" is expected at \"" + rest() + "\"");
            }
        }
        // The "{" may stand on a later line.
        while (peek().kind == Token::Kind::Newline)
            ++m_i;
        if (!take("{")) return fail("\"{\" is expected to begin function " + f->text);
        if (!statements(&f->body, f.get())) return false;
        ++m_i; // the "}"
        *out = f;
        return true;
    }

    // Every expression passes here, so the depth of the reading is bounded too.
    bool expression(NodePtr* out) {
        // m_depth counts the expressions open at once. Each "(", each argument and each ternary
        // branch adds one while it is read, and a count above 200 is refused before the stack
        // grows further.
        if (++m_depth > kMaxNesting) return fail("the expression is nested too deeply");
        const bool ok = ternary(out);
        --m_depth;
        return ok;
    }

    // Both branches are whole expressions, so `a ? b : c ? d : e` groups as `a ? b : (c ? d : e)`.
    bool ternary(NodePtr* out) {
        NodePtr cond;
        if (!binary(0, &cond)) return false;
        if (!isOp("?")) {
            *out = cond;
            return true;
        }
        auto n = node(Node::Kind::Ternary, peek().line, "?");
        ++m_i;
        NodePtr a, b;
        if (!expression(&a)) return false;
        if (!take(":")) return fail("\":\" is expected at \"" + rest() + "\"");
        if (!expression(&b)) return false;
        if (!adopt(n.get(), cond) || !adopt(n.get(), a) || !adopt(n.get(), b)) return false;
        *out = n;
        return true;
    }

    // The binary operators, loosest first.
    bool binary(int level, NodePtr* out) {
        // Each level reads its operands at the next tighter level and folds them left to right. So
        // "8 - 2 - 1" becomes (8 - 2) - 1, and in "1 + 2 * 3" the right operand of "+" is 2 * 3.
        // The level past the table is unary.
        static const std::vector<std::vector<const char*>> levels = {
            {"||"}, {"&&"}, {"==", "!=", "<>", "<", ">", "<=", ">="}, {"+", "++", "-"}, {"*", "/", "%"}};
        if (level == int(levels.size())) return unary(out);
        NodePtr left;
        if (!binary(level + 1, &left)) return false;
        for (;;) {
            const char* found = nullptr;
            // Each token holds one operator, so at most one entry matches.
            for (const char* o : levels[size_t(level)])
                if (isOp(o)) found = o;
            if (!found) break;
            auto n = node(Node::Kind::Binary, peek().line, found);
            ++m_i;
            NodePtr right;
            if (!binary(level + 1, &right)) return false;
            if (!adopt(n.get(), left) || !adopt(n.get(), right)) return false;
            left = n;
        }
        *out = left;
        return true;
    }

    // The folding of a minus into a whole number is skipped when a "." follows the number. So
    // `-5.F` calls F on 5 and then negates the result, instead of calling it on -5.
    bool unary(NodePtr* out) {
        if (isOp("-") || isOp("+") || isOp("!")) {
            const Token& t = peek();
            // A minus before a whole number is part of it, so that -2147483648 is one.
            if (t.text == "-" && peek(1).kind == Token::Kind::Int && !isOp(".", 2)) {
                auto n = node(Node::Kind::Int, t.line);
                n->number = -peek(1).number;
                m_i += 2;
                *out = n;
                return true;
            }
            auto n = node(Node::Kind::Unary, t.line, t.text);
            ++m_i;
            // Chains like "!!!x" recurse here without passing through expression(), so they are
            // counted against the same limit.
            if (++m_depth > kMaxNesting) return fail("the expression is nested too deeply");
            NodePtr e;
            const bool ok = unary(&e);
            --m_depth;
            if (!ok || !adopt(n.get(), e)) return false;
            *out = n;
            return true;
        }
        return postfix(out);
    }

    // Each "." wraps the value so far as the first argument of a call, with "" in names to keep
    // names aligned with kids. The parentheses are optional, so `a.F` and `a.F()` both give a call
    // of one argument.
    bool postfix(NodePtr* out) {
        NodePtr e;
        if (!primary(&e)) return false;
        while (isOp(".")) {
            ++m_i;
            if (peek().kind != Token::Kind::Name) return fail("a function is expected after \".\"");
            auto call = node(Node::Kind::Call, peek().line, peek().text);
            call->dot = true;
            ++m_i;
            call->names.push_back("");
            if (!adopt(call.get(), e)) return false;
            if (take("(") && !arguments(call.get())) return false;
            e = call;
        }
        *out = e;
        return true;
    }

    // The cursor moves only past what was read. A failure leaves it at the token named in the
    // message.
    bool primary(NodePtr* out) {
        const Token& t = peek();
        switch (t.kind) {
        case Token::Kind::Int:
        case Token::Kind::Float: {
            // Only 2147483648 can exceed INT32_MAX here, and reaching this point it had no minus.
            // Colours are exempt, so "$FFFFFFFF" stays 4294967295.
            if (t.kind == Token::Kind::Int && t.number > double(INT32_MAX) && t.text[0] != '$')
                return fail("number too large");
            auto n = node(t.kind == Token::Kind::Int ? Node::Kind::Int : Node::Kind::Float, t.line, t.text);
            n->number = t.number;
            ++m_i;
            *out = n;
            return true;
        }
        case Token::Kind::String: {
            *out = node(Node::Kind::String, t.line, t.text);
            ++m_i;
            return true;
        }
        case Token::Kind::Name: {
            // true and false are read in any case and stored as 1 and 0.
            if (SameName(t.text, "true") || SameName(t.text, "false")) {
                auto n = node(Node::Kind::Bool, t.line, t.text);
                n->number = SameName(t.text, "true") ? 1 : 0;
                ++m_i;
                *out = n;
                return true;
            }
            ++m_i;
            // A name directly followed by "(" is a call. Otherwise it is a Variable.
            if (take("(")) {
                auto call = node(Node::Kind::Call, t.line, t.text);
                if (!arguments(call.get())) return false;
                *out = call;
                return true;
            }
            *out = node(Node::Kind::Variable, t.line, t.text);
            return true;
        }
        case Token::Kind::Op:
            if (t.text == "(") {
                ++m_i;
                if (!expression(out)) return false;
                if (take(")")) return true;
                if (lineEnds()) return fail("the closing \")\" is missing");
                return fail("\")\" is expected at \"" + rest() + "\"");
            }
            break;
        case Token::Kind::Newline:
        case Token::Kind::End:
            return fail("a value is expected at the end of the line");
        case Token::Kind::Error:
            // fail() takes the lexer's own message, since the current token is the Error one.
            return fail("");
        }
        // Any other operator where a value should begin, such as ")" or "*".
        return fail("a value is expected at \"" + rest() + "\"");
    }

    // After the "(" of a call, up to its ")".
    bool arguments(Node* call) {
        // names runs parallel to kids: a named argument `size=3` records "size", and a positional
        // one records "". A line end inside the list is refused, so a call over several lines
        // needs a "\".
        if (take(")")) return true;
        for (;;) {
            std::string name;
            if (peek().kind == Token::Kind::Name && isOp("=", 1)) {
                name = peek().text;
                m_i += 2;
            }
            if (lineEnds()) return fail("the closing \")\" is missing");
            NodePtr e;
            if (!expression(&e) || !adopt(call, std::move(e))) return false;
            call->names.push_back(name);
            if (take(")")) return true;
            if (!take(",")) {
                if (lineEnds()) return fail("the closing \")\" is missing");
                return fail("\",\" or \")\" is expected at \"" + rest() + "\"");
            }
        }
    }

    const std::string& m_s;
    std::vector<Token> m_t;
    size_t m_i = 0;
    // The expression() and nested unary() calls open at this moment.
    int m_depth = 0;
    // Empty until the first failure.
    std::string m_error;
};

} // namespace

// Compares byte by byte after tolower, and lengths must be equal, so "Blur" matches "BLUR".
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The size check comes before any line is counted.
ScriptText ReadScriptText(const std::string& text) {
    ScriptText out;
    if (text.size() > kMaxScriptBytes) {
        out.error = "the script is larger than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MB";
        return out;
    }
    // A byte order mark some editors write is not part of the first line.
    const size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // Line numbers here match the lexer's, counted from 1 after the byte order mark. The loop runs
    // once more after a final "\n", when from equals the size, and a "\r" before "\n" counts
    // toward a line's length.
    int number = 1;
    for (size_t from = start; from <= text.size(); ++number) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        if (end - from > kMaxLine) {
            out.error =
                lineText(number) + "the line is longer than " + std::to_string(kMaxLine / 1024) + " KB";
            return out;
        }
        from = end + 1;
    }
    // The lexer is a temporary, and its tokens are moved into the parser. Both read `text` by
    // reference, and it outlives them here.
    Parser parser(text, Lexer(text, start).Run());
    if (!parser.Run(&out.statements)) {
        // A failed read returns no statements, only the error.
        out.statements.clear();
        out.error = parser.Error();
    }
    return out;
}

} // namespace rb::media::script
