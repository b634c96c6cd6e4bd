#include "ScriptPlan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rb::media::script {

namespace {

namespace fs = std::filesystem;

enum class Type { Int, Float, String, Bool, Clip };

struct Param {
    const char* name;
    Type type;
    bool required;
};

struct Function {
    const char* name;
    Step::Kind kind;
    std::vector<Param> params; // the clip, where it takes one, comes first
};

const std::vector<Function>& functions() {
    const Param clip{"clip", Type::Clip, true};
    static const std::vector<Function> table = {
        {"DirectShowSource", Step::Kind::Video, {{"file", Type::String, true}}},
        {"WavSource", Step::Kind::Wav, {{"file", Type::String, true}}},
        {"AudioDub", Step::Kind::AudioDub, {{"video", Type::Clip, true}, {"audio", Type::Clip, true}}},
        {"AudioDubEx", Step::Kind::AudioDub, {{"video", Type::Clip, true}, {"audio", Type::Clip, true}}},
        {"TurnLeft", Step::Kind::Effect, {clip}},
        {"TurnRight", Step::Kind::Effect, {clip}},
        {"Turn180", Step::Kind::Effect, {clip}},
        {"FlipHorizontal", Step::Kind::Effect, {clip}},
        {"FlipVertical", Step::Kind::Effect, {clip}},
        {"Reverse", Step::Kind::Effect, {clip}},
        {"Crop",
         Step::Kind::Effect,
         {clip,
          {"left", Type::Int, true},
          {"top", Type::Int, true},
          {"width", Type::Int, true},
          {"height", Type::Int, true},
          {"align", Type::Bool, false}}},
        {"AddBorders",
         Step::Kind::Effect,
         {clip,
          {"left", Type::Int, true},
          {"top", Type::Int, true},
          {"right", Type::Int, true},
          {"bottom", Type::Int, true},
          {"color", Type::Int, false}}},
        {"Letterbox",
         Step::Kind::Effect,
         {clip,
          {"top", Type::Int, true},
          {"bottom", Type::Int, true},
          {"x1", Type::Int, false},
          {"x2", Type::Int, false},
          {"color", Type::Int, false}}},
        {"Blur",
         Step::Kind::Effect,
         {clip, {"amount", Type::Float, true}, {"amountV", Type::Float, false}, {"MMX", Type::Bool, false}}},
        {"Sharpen",
         Step::Kind::Effect,
         {clip, {"amount", Type::Float, true}, {"amountV", Type::Float, false}, {"MMX", Type::Bool, false}}},
        {"Subtitle",
         Step::Kind::Effect,
         {clip,
          {"text", Type::String, true},
          {"x", Type::Float, false},
          {"y", Type::Float, false},
          {"first_frame", Type::Int, false},
          {"last_frame", Type::Int, false},
          {"font", Type::String, false},
          {"size", Type::Float, false},
          {"text_color", Type::Int, false},
          {"halo_color", Type::Int, false},
          {"align", Type::Int, false}}},
    };
    static std::vector<Function> all = [&] {
        std::vector<Function> t = table;
        // FadeIn and FadeOut add one black frame, FadeIn0/FadeOut0 none, FadeIn2/FadeOut2 two.
        for (const char* name : {"FadeIn", "FadeOut", "FadeIn0", "FadeOut0", "FadeIn2", "FadeOut2"})
            t.push_back({name,
                         Step::Kind::Effect,
                         {clip,
                          {"num_frames", Type::Int, true},
                          {"color", Type::Int, false},
                          {"fps", Type::Float, false}}});
        return t;
    }();
    return all;
}

} // namespace

Step::~Step() {
    std::vector<StepPtr> pending = std::move(inputs);
    while (!pending.empty()) {
        StepPtr step = std::move(pending.back());
        pending.pop_back();
        // The last owner takes the step's inputs over before it goes, so that it goes
        // without any.
        if (step.use_count() == 1) {
            auto& in = const_cast<Step&>(*step).inputs;
            for (StepPtr& s : in)
                pending.push_back(std::move(s));
            in.clear();
        }
    }
}

namespace {

const Function* findFunction(const std::string& name) {
    for (const Function& f : functions())
        if (SameName(f.name, name)) return &f;
    return nullptr;
}

const char* typeWord(Type t) {
    switch (t) {
    case Type::Int:
        return "a whole number";
    case Type::Float:
        return "a number";
    case Type::String:
        return "a \"quoted\" text";
    case Type::Bool:
        return "true or false";
    case Type::Clip:
        return "a clip";
    }
    return "";
}

std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class Planner {
public:
    explicit Planner(const std::string& scriptPath) : m_script(scriptPath) {
        std::error_code ec;
        m_folder = fs::path(scriptPath).parent_path();
        m_self = fs::weakly_canonical(fs::absolute(scriptPath, ec), ec);
    }

    ScriptPlan Run(const ScriptText& text) {
        ScriptPlan plan;
        if (!text.Ok()) {
            plan.error = text.error;
            return plan;
        }
        for (const Statement& st : text.statements) {
            StepPtr value;
            if (!evaluate(st, &value)) break;
            if (st.isReturn) {
                plan.result = value;
                break; // what follows a return is never run
            }
            m_vars[lower(st.target)] = value;
        }
        plan.error = m_error;
        if (plan.error.empty() && !plan.result) plan.error = "the script has no return line";
        if (!plan.error.empty()) plan.result.reset();
        return plan;
    }

private:
    bool fail(int line, const std::string& why) {
        m_error = "line " + std::to_string(line) + ": " + why;
        return false;
    }

    bool variable(int line, const std::string& name, StepPtr* out) {
        auto it = m_vars.find(lower(name));
        if (it == m_vars.end()) return fail(line, "unknown clip " + name);
        *out = it->second;
        return true;
    }

    bool evaluate(const Statement& st, StepPtr* out) {
        const Expression& e = st.expression;
        switch (e.kind) {
        case Expression::Kind::Variable:
            return variable(st.line, e.name, out);
        case Expression::Kind::Join: {
            auto step = std::make_shared<Step>();
            step->kind = Step::Kind::Join;
            step->line = st.line;
            step->function = "++";
            for (const std::string& n : e.joined) {
                StepPtr in;
                if (!variable(st.line, n, &in)) return false;
                step->inputs.push_back(in);
            }
            *out = step;
            return true;
        }
        case Expression::Kind::Call:
            return call(st.line, e, out);
        }
        return false;
    }

    bool call(int line, const Expression& e, StepPtr* out) {
        const Function* f = findFunction(e.name);
        if (!f) return fail(line, "unknown function " + e.name);
        auto step = std::make_shared<Step>();
        step->kind = f->kind;
        step->line = line;
        step->function = f->name;
        if (!count(line, *f)) return false;
        std::vector<bool> given(f->params.size(), false);
        size_t position = 0;
        bool named = false;
        for (const Argument& a : e.arguments) {
            size_t p = 0;
            if (a.name.empty()) {
                if (named)
                    return fail(line, std::string(f->name) + ": a value without a name follows a named one");
                if (position >= f->params.size())
                    return fail(line, std::string(f->name) + " takes at most " +
                                          std::to_string(f->params.size()) + " arguments, " +
                                          std::to_string(e.arguments.size()) + " are given");
                p = position++;
            } else {
                named = true;
                p = f->params.size();
                for (size_t i = 0; i < f->params.size(); ++i)
                    if (SameName(f->params[i].name, a.name)) p = i;
                if (p == f->params.size())
                    return fail(line, std::string(f->name) + " has no argument " + a.name);
            }
            if (given[p])
                return fail(line, std::string(f->name) + ": " + f->params[p].name + " is given twice");
            given[p] = true;
            if (!bind(line, *f, f->params[p], a.value, step.get())) return false;
        }
        for (size_t i = 0; i < f->params.size(); ++i)
            if (f->params[i].required && !given[i])
                return fail(line,
                            std::string(f->name) + " needs its argument " + f->params[i].name + " (" +
                                std::to_string(e.arguments.size()) + " of " +
                                std::to_string(std::count_if(f->params.begin(), f->params.end(),
                                                             [](const Param& p) { return p.required; })) +
                                " given)");
        if (step->kind == Step::Kind::Video || step->kind == Step::Kind::Wav)
            if (!source(line, step.get())) return false;
        *out = step;
        return true;
    }

    bool count(int line, const Function& f) {
        if ((f.kind == Step::Kind::Effect || f.kind == Step::Kind::AudioDub) && ++m_effects > kMaxEffects)
            return fail(line, "a script may apply at most " + std::to_string(kMaxEffects) + " effects");
        if ((f.kind == Step::Kind::Video || f.kind == Step::Kind::Wav) && ++m_files > kMaxFiles)
            return fail(line, "a script may read at most " + std::to_string(kMaxFiles) + " files");
        if (SameName(f.name, "Reverse") && ++m_reverses > kMaxReverses)
            return fail(line, "a script may reverse at most " + std::to_string(kMaxReverses) + " times");
        return true;
    }

    bool bind(int line, const Function& f, const Param& p, const Value& v, Step* step) {
        bool ok = false;
        switch (p.type) {
        case Type::Int:
            ok = v.kind == Value::Kind::Number && v.whole;
            break;
        case Type::Float:
            ok = v.kind == Value::Kind::Number;
            break;
        case Type::String:
            ok = v.kind == Value::Kind::String;
            break;
        case Type::Bool:
            ok = v.kind == Value::Kind::Bool;
            break;
        case Type::Clip:
            ok = v.kind == Value::Kind::Name;
            break;
        }
        if (!ok)
            return fail(line, std::string(f.name) + ": " + p.name + " must be " + typeWord(p.type) +
                                  ", not " + (v.kind == Value::Kind::String ? "\"" + v.text + "\"" : v.text));
        if (p.type == Type::Clip) {
            StepPtr in;
            if (!variable(line, v.text, &in)) return false;
            step->inputs.push_back(in);
            return true;
        }
        step->args[p.name] = v;
        return true;
    }

    bool source(int line, Step* step) {
        const std::string given = step->Text("file");
        if (given.empty()) return fail(line, std::string(step->function) + " is given no file");
        fs::path p(given);
        // Scripts written on Windows may name "C:\folder\clip.avi"; such a path has no meaning
        // here and is looked for as it stands.
        if (p.is_relative()) p = m_folder / p;
        std::error_code ec;
        if (!fs::exists(p, ec) || fs::is_directory(p, ec))
            return fail(line, "the file " + given + " does not exist");
        const fs::path real = fs::weakly_canonical(p, ec);
        if (!m_self.empty() && real == m_self) return fail(line, "the script reads itself: " + given);
        if (IsEffectsScript(p.string()))
            return fail(line, "a script cannot be read as the source of another script: " + given);
        step->path = p.string();
        return true;
    }

    std::string m_script;
    fs::path m_folder, m_self;
    std::map<std::string, StepPtr> m_vars;
    std::string m_error;
    int m_effects = 0, m_files = 0, m_reverses = 0;
};

} // namespace

ScriptPlan PlanScript(const ScriptText& text, const std::string& scriptPath) {
    return Planner(scriptPath).Run(text);
}

ScriptPlan PlanScriptFile(const std::string& scriptPath) {
    ScriptPlan plan;
    std::error_code ec;
    const auto size = fs::file_size(scriptPath, ec);
    if (ec) {
        plan.error = "the script cannot be read: " + ec.message();
        return plan;
    }
    if (size > kMaxScriptBytes) {
        plan.error = "the script is larger than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MB";
        return plan;
    }
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        plan.error = "the script cannot be read";
        return plan;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return PlanScript(ReadScriptText(text.str()), scriptPath);
}

bool IsEffectsScript(const std::string& path) {
    return path.size() > 4 && SameName(path.substr(path.size() - 4), ".avs");
}

} // namespace rb::media::script
