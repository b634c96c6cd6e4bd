#pragma once
// Inside rb_media only, and free of libav's types: the text of an effects script (.avs) read
// into statements, each a tree of expressions. The reader takes the AviSynth people write by
// hand as well as the form the effects window writes:
//  - statements one a line: `name = expression`, `global name = expression`,
//    `return expression`, a bare expression (which the planner gives to `last`), and
//    `function Name(type name, type "optional") { statements }`;
//  - comments from "#" to the end of the line, `/* ... */`, and `[* ... *]` which nest; a "\"
//    at the end of a line, or first on the next one, joins the two lines;
//  - values: whole numbers (within 32 bits, "$RRGGBB" colours too), fractional numbers (within
//    a float's range), "quoted" and """triple-quoted""" strings (AviSynth strings have no
//    escapes: a quote ends the string; no zero byte), true and false;
//  - operators, loosest first: `?:`, `||`, `&&`, comparisons (== != <> < > <= >=),
//    `+ ++ -`, `* / %`, unary `- + !`, then calls `F(a, name=v)`, `a.F(b)` and `a.F`.
//
// What the statements mean (which functions exist, their arguments, the values) is
// ScriptPlan's.
#include "media/av/MediaInternal.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace rb::media::script {

// A script longer than this is not an effects script; a line longer than kMaxLine is refused
// by its number before it is read any further.
constexpr size_t kMaxScriptBytes = 4 * 1024 * 1024;
constexpr size_t kMaxLine = 64 * 1024;
// Expressions written inside expressions (parentheses, calls in arguments) may nest this deep,
// and the tree of one expression (a long `a ++ b ++ ...` or dot chain too) may be this deep:
// beyond, it is refused where it is written, so that neither reading nor running it can
// exhaust the stack.
constexpr int kMaxNesting = 200;
constexpr int kMaxDepth = 1000;

// An argument of an effect as the planner binds it (see Step::args).
struct Value {
    enum class Kind { Number, String, Bool };
    Kind kind = Kind::Number;
    std::string text; // the string, or the number as written
    double number = 0;
    bool whole = true; // a whole number
};

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Parameter {
    std::string type; // "clip", "int", "float", "string", "bool", "val" (no type given)
    std::string name;
    bool optional = false; // its name was "quoted"
};

struct Node {
    enum class Kind {
        Int,      // number
        Float,    // number
        String,   // text
        Bool,     // number (1 or 0)
        Variable, // text: the name, which may also call a function without arguments
        Call,     // text: the function; kids: the arguments, names: their names ("" by position)
        Unary,    // text: the operator; kids[0]
        Binary,   // text: the operator; kids[0], kids[1]
        Ternary,  // kids: the condition, then the two values
        // Statements:
        Expression, // kids[0], a bare expression
        Assign,     // text: the variable; kids[0]
        Global,     // text: the variable; kids[0]
        Return,     // kids[0]
        Function,   // text: the name; params; body
    };
    Kind kind = Kind::Int;
    int line = 0;
    std::string text;
    double number = 0;
    bool dot = false; // a call written `a.F(...)`, its first argument the clip before the dot
    int depth = 1;    // how deep the tree under it goes
    std::vector<NodePtr> kids;
    std::vector<std::string> names;
    std::vector<Parameter> params;
    std::vector<NodePtr> body;
};

struct ScriptText {
    std::vector<NodePtr> statements;
    std::string error; // "line 4: ..." when the text could not be read
    bool Ok() const { return error.empty(); }
};

ScriptText ReadScriptText(const std::string& text);

// Compares names as AviSynth does, without regard to case.
bool SameName(const std::string& a, const std::string& b);

} // namespace rb::media::script
