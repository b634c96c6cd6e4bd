#pragma once
// Inside rb_media only, and free of libav's types: the text of an effects script (.avs) read
// into statements. The reader takes the form the effects window writes and the plain
// AviSynth it is made of: assignments `name = expression`, `return expression`, comments
// from "#" to the end of the line and blank lines. An expression is a call
// `Function(arguments)`, a variable, or variables joined by "++". Arguments are whole or
// fractional numbers (AviSynth's "$RRGGBB" colours too; whole numbers within 32 bits and the
// others within a float's range, as AviSynth holds them), "quoted" or """triple-quoted"""
// strings (AviSynth strings have no escapes: a quote ends the string, commas inside belong
// to it; no zero byte), true/false, variables, and any of those named as `name=value`.
//
// What the statements mean (which functions exist, their arguments) is ScriptPlan's.
#include "media/av/MediaInternal.h"

#include <cstddef>
#include <string>
#include <vector>

namespace rb::media::script {

// A script longer than this is not an effects script; a line longer than kMaxLine is refused
// by its number before it is read any further.
constexpr size_t kMaxScriptBytes = 4 * 1024 * 1024;
constexpr size_t kMaxLine = 64 * 1024;

struct Value {
    enum class Kind { Number, String, Bool, Name };
    Kind kind = Kind::Number;
    std::string text; // the string, the variable's name, or the number as written
    double number = 0;
    bool whole = true; // a number written without a decimal point
};

struct Argument {
    std::string name; // empty for a positional argument
    Value value;
};

struct Expression {
    enum class Kind { Call, Variable, Join };
    Kind kind = Kind::Variable;
    std::string name;                // the function or the variable
    std::vector<Argument> arguments; // a call's
    std::vector<std::string> joined; // a join's variables, in order
};

struct Statement {
    int line = 0;
    bool isReturn = false;
    std::string target; // the variable an assignment sets
    Expression expression;
};

struct ScriptText {
    std::vector<Statement> statements;
    std::string error; // "line 4: ..." when the text could not be read
    bool Ok() const { return error.empty(); }
};

ScriptText ReadScriptText(const std::string& text);

// Compares names as AviSynth does, without regard to case.
bool SameName(const std::string& a, const std::string& b);

} // namespace rb::media::script
