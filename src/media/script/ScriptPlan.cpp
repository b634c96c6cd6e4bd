/*
 * Turns a parsed AviSynth-style script into a tree of Steps and reports the first error met. The
 * static function table lists each known built-in with its parameter names, types and whether each
 * is required. Planner runs the statements: expressions go through eval and evalNode, and each
 * call is bound to its parameters, with the implicit last where it applies, to make a Step whose
 * inputs are clips and whose args are text. User functions, Import and the source checks all share
 * the planner's current folder, the stack of scripts being read and the running limits. PlanScript
 * runs all of this on a thread with a large stack and waits for it, and DescribeStep prints a
 * finished tree.
 */
#include "ScriptPlan.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <sstream>

namespace rb::media::script {

namespace {

namespace fs = std::filesystem;

// Val is the catch-all type: fits accepts any value for it, and typeOf gives it for any parameter
// type word it does not know.
enum class Type { Int, Float, String, Bool, Clip, Val };

// One parameter of a built-in. bind rejects a call that leaves a required parameter ungiven, and
// an optional one that is not given never reaches the Step's args.
struct Param {
    const char* name;
    Type type;
    bool required;
};

// A built-in as findFunction matches it. The kind decides whether call checks a source file and
// which limit count charges the call to.
struct Function {
    const char* name;
    Step::Kind kind;
    std::vector<Param> params; // the clip, where it takes one, comes first
};

// The names of a list's members: "offset1", "offset2", ...; kept for the table's life.
const char* listedName(const char* each, int i) {
    // The map's nodes never move, so each c_str stays valid for the program's life. A name made
    // twice returns the first copy, so listedName("offset", 0) gives the same "offset1" pointer
    // every time. It is only called while the table below is built, and that happens once.
    static std::map<std::string, std::string> names;
    const std::string name = each + std::to_string(i + 1);
    return names.emplace(name, name).first->second.c_str();
}

// Both tables are function-local statics, built on the first call and shared after it. Every
// Function's params keep the order in which positional arguments bind, because bind assigns
// unnamed values to the parameters one by one.
const std::vector<Function>& functions() {
    // The leading required clip shared by most effects. bindWithLast sees a Clip first parameter
    // and supplies last when the call gives none.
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
    // The lambda runs at once, inside this first call, so capturing the local clip by reference is
    // sound. It extends a copy of table with the entries that are built in loops and helpers.
    static std::vector<Function> all = [&] {
        std::vector<Function> t = table;
        // Frame selection and rates.
        t.push_back({"Trim",
                     Step::Kind::Effect,
                     {clip,
                      {"first_frame", Type::Int, true},
                      {"last_frame", Type::Int, true},
                      {"pad", Type::Bool, false}}});
        // Functions whose only parameter is the clip still bind last when called with no
        // arguments, e.g. a bare SelectEven.
        t.push_back({"SelectEven", Step::Kind::Effect, {clip}});
        t.push_back({"SelectOdd", Step::Kind::Effect, {clip}});
        t.push_back(
            {"Loop",
             Step::Kind::Effect,
             {clip, {"times", Type::Int, false}, {"start", Type::Int, false}, {"end", Type::Int, false}}});
        t.push_back({"FreezeFrame",
                     Step::Kind::Effect,
                     {clip,
                      {"first_frame", Type::Int, true},
                      {"last_frame", Type::Int, true},
                      {"source_frame", Type::Int, true}}});
        // The rate as a number, or as a whole numerator and denominator.
        for (const char* name : {"AssumeFPS", "ChangeFPS", "ConvertFPS"})
            t.push_back({name,
                         Step::Kind::Effect,
                         {clip,
                          {"fps", Type::Float, true},
                          {"denominator", Type::Int, false},
                          {SameName(name, "AssumeFPS") ? "sync_audio" : "linear", Type::Bool, false}}});
        // The third parameter of each FPS function above is named sync_audio for AssumeFPS and
        // linear for the other two. All other parameters match.
        t.push_back({"KillAudio", Step::Kind::Effect, {clip}});
        t.push_back({"KillVideo", Step::Kind::Effect, {clip}});
        // Functions taking a list of numbers take up to kMaxListed of them.
        auto listed = [&](const char* name, std::vector<Param> first, const char* each, Type type) {
            // The parameters come out as the clip, the fixed ones, then kMaxListed numbered
            // members with only the first required. So SelectEvery gets clip, step_size, offset1
            // (required) and offset2 up to offsetN, all optional.
            Function fn{name, Step::Kind::Effect, {clip}};
            for (const Param& p : first)
                fn.params.push_back(p);
            // i == 0 makes only the first member required, so a call must give at least one.
            for (int i = 0; i < kMaxListed; ++i)
                fn.params.push_back({listedName(each, i), type, i == 0});
            t.push_back(fn);
        };
        listed("SelectEvery", {{"step_size", Type::Int, true}}, "offset", Type::Int);
        listed("DeleteFrame", {}, "frame", Type::Int);
        listed("DuplicateFrame", {}, "frame", Type::Int);
        // Picture: the resizers take the new size and, optionally, the part of the picture
        // to take it from; some have a setting of their own, before or after that part.
        const std::vector<Param> part = {{"src_left", Type::Float, false},
                                         {"src_top", Type::Float, false},
                                         {"src_width", Type::Float, false},
                                         {"src_height", Type::Float, false}};
        // Parameters come out in the order clip, target_width, target_height, before, the four
        // src_ values, after. So positionally BicubicResize takes b and c before the source part,
        // and LanczosResize takes taps after it.
        auto resizer = [&](const char* name, const std::vector<Param>& before,
                           const std::vector<Param>& after) {
            Function fn{name,
                        Step::Kind::Effect,
                        {clip, {"target_width", Type::Int, true}, {"target_height", Type::Int, true}}};
            // The three lists are appended in this fixed order, and that order is what positional
            // binding follows.
            for (const std::vector<Param>* list : {&before, &part, &after})
                for (const Param& p : *list)
                    fn.params.push_back(p);
            t.push_back(fn);
        };
        for (const char* name :
             {"PointResize", "BilinearResize", "Lanczos4Resize", "Spline16Resize", "Spline36Resize"})
            resizer(name, {}, {});
        resizer("BicubicResize", {{"b", Type::Float, false}, {"c", Type::Float, false}}, {});
        resizer("LanczosResize", {}, {{"taps", Type::Int, false}});
        resizer("GaussResize", {}, {{"p", Type::Float, false}});
        for (const char* name :
             {"ConvertToRGB24", "ConvertToRGB32", "ConvertToYV12", "ConvertToYUY2", "ConvertToY8"})
            t.push_back({name,
                         Step::Kind::Effect,
                         {clip, {"matrix", Type::String, false}, {"interlaced", Type::Bool, false}}});
        // Both spellings are separate entries with the same parameters, and each step records the
        // spelling that was called.
        for (const char* name : {"Greyscale", "Grayscale"})
            t.push_back({name, Step::Kind::Effect, {clip, {"matrix", Type::String, false}}});
        t.push_back({"Invert", Step::Kind::Effect, {clip, {"channels", Type::String, false}}});
        t.push_back({"Tweak",
                     Step::Kind::Effect,
                     {clip,
                      {"hue", Type::Float, false},
                      {"sat", Type::Float, false},
                      {"bright", Type::Float, false},
                      {"cont", Type::Float, false},
                      {"coring", Type::Bool, false}}});
        t.push_back({"Levels",
                     Step::Kind::Effect,
                     {clip,
                      {"input_low", Type::Int, true},
                      {"gamma", Type::Float, true},
                      {"input_high", Type::Int, true},
                      {"output_low", Type::Int, true},
                      {"output_high", Type::Int, true},
                      {"coring", Type::Bool, false},
                      {"dither", Type::Bool, false}}});
        {
            // Twelve float settings come first, in the order listed, so a positional call fills r,
            // g, b, a and so on in turn.
            Function fn{"RGBAdjust", Step::Kind::Effect, {clip}};
            for (const char* name : {"r", "g", "b", "a", "rb", "gb", "bb", "ab", "rg", "gg", "bg", "ag"})
                fn.params.push_back({name, Type::Float, false});
            fn.params.push_back({"analyze", Type::Bool, false});
            fn.params.push_back({"dither", Type::Bool, false});
            t.push_back(fn);
        }
        {
            // Twelve float settings, then two texts and four flags. Positional binding follows
            // this exact order.
            Function fn{"ColorYUV", Step::Kind::Effect, {clip}};
            for (const char* name : {"gain_y", "off_y", "gamma_y", "cont_y", "gain_u", "off_u", "gamma_u",
                                     "cont_u", "gain_v", "off_v", "gamma_v", "cont_v"})
                fn.params.push_back({name, Type::Float, false});
            fn.params.push_back({"levels", Type::String, false});
            fn.params.push_back({"opt", Type::String, false});
            fn.params.push_back({"showyuv", Type::Bool, false});
            fn.params.push_back({"analyze", Type::Bool, false});
            fn.params.push_back({"autowhite", Type::Bool, false});
            fn.params.push_back({"autogain", Type::Bool, false});
            t.push_back(fn);
        }
        // Sound.
        listed("Amplify", {}, "amount", Type::Float);
        // Like Amplify, this takes at least one amount and up to kMaxListed. listed makes every
        // extra amount optional.
        listed("AmplifydB", {}, "amount", Type::Float);
        t.push_back({"Normalize",
                     Step::Kind::Effect,
                     {clip, {"volume", Type::Float, false}, {"show", Type::Bool, false}}});
        t.push_back(
            {"ResampleAudio",
             Step::Kind::Effect,
             {clip, {"new_rate_numerator", Type::Int, true}, {"new_rate_denominator", Type::Int, false}}});
        t.push_back({"SSRC",
                     Step::Kind::Effect,
                     {clip, {"samplerate", Type::Int, true}, {"fast", Type::Bool, false}}});
        t.push_back({"ConvertToMono", Step::Kind::Effect, {clip}});
        t.push_back({"GetLeftChannel", Step::Kind::Effect, {clip}});
        t.push_back({"GetRightChannel", Step::Kind::Effect, {clip}});
        // GetChannel takes one required channel number, ch1, and optional ch2 upward.
        listed("GetChannel", {}, "ch", Type::Int);
        {
            // The first parameter is a required Clip named clip1, so bindWithLast still prepends
            // last when the first value given is not a clip. listedName("clip", i) from i = 2
            // names the extras clip3 and up, for kMaxListed clips in all.
            Function fn{"MergeChannels",
                        Step::Kind::Effect,
                        {{"clip1", Type::Clip, true}, {"clip2", Type::Clip, true}}};
            for (int i = 2; i < kMaxListed; ++i)
                fn.params.push_back({listedName("clip", i), Type::Clip, false});
            t.push_back(fn);
        }
        // Both clips are required, so with one clip given bindWithLast retries with last put in
        // front of it.
        t.push_back({"MixAudio",
                     Step::Kind::Effect,
                     {{"clip1", Type::Clip, true},
                      {"clip2", Type::Clip, true},
                      {"clip1_factor", Type::Float, false},
                      {"clip2_factor", Type::Float, false}}});
        t.push_back({"DelayAudio", Step::Kind::Effect, {clip, {"seconds", Type::Float, true}}});
        t.push_back({"EnsureVBRMP3Sync", Step::Kind::Effect, {clip}});
        // Sources. BlankClip and ColorBars make their clip; the clip BlankClip may be given
        // is only the pattern of its size, rate and sound.
        t.push_back({"BlankClip",
                     Step::Kind::Effect,
                     {{"clip", Type::Clip, false},
                      {"length", Type::Int, false},
                      {"width", Type::Int, false},
                      {"height", Type::Int, false},
                      {"pixel_type", Type::String, false},
                      {"fps", Type::Float, false},
                      {"fps_denominator", Type::Int, false},
                      {"audio_rate", Type::Int, false},
                      {"channels", Type::Int, false},
                      {"sample_type", Type::String, false},
                      {"color", Type::Int, false},
                      {"color_yuv", Type::Int, false}}});
        // ColorBars has no clip parameter, so it never takes last and makes a clip from nothing.
        t.push_back({"ColorBars",
                     Step::Kind::Effect,
                     {{"width", Type::Int, false},
                      {"height", Type::Int, false},
                      {"pixel_type", Type::String, false}}});
        // Version takes no parameters, so any argument fails in bind for being one too many.
        t.push_back({"Version", Step::Kind::Effect, {}});
        // A Video kind, so call passes it to source, which reads the file argument.
        t.push_back({"ImageSource",
                     Step::Kind::Video,
                     {{"file", Type::String, true},
                      {"start", Type::Int, false},
                      {"end", Type::Int, false},
                      {"fps", Type::Float, false},
                      {"use_DevIL", Type::Bool, false},
                      {"info", Type::Bool, false},
                      {"pixel_type", Type::String, false}}});
        // AviSource's file argument is checked by source like any other Video step.
        t.push_back({"AviSource",
                     Step::Kind::Video,
                     {{"file", Type::String, true},
                      {"audio", Type::Bool, false},
                      {"pixel_type", Type::String, false},
                      {"fourCC", Type::String, false}}});
        // The path is in source, not file. source() looks for file first and falls back to source.
        t.push_back({"FFMpegSource2",
                     Step::Kind::Video,
                     {{"source", Type::String, true},
                      {"vtrack", Type::Int, false},
                      {"atrack", Type::Int, false},
                      {"cache", Type::Bool, false},
                      {"cachefile", Type::String, false},
                      {"fpsnum", Type::Int, false},
                      {"fpsden", Type::Int, false}}});
        // Identical except for the track parameter's name: track for FFVideoSource, stream_index
        // for LWLibavVideoSource.
        for (const char* name : {"FFVideoSource", "LWLibavVideoSource"})
            t.push_back({name,
                         Step::Kind::Video,
                         {{"source", Type::String, true},
                          {SameName(name, "FFVideoSource") ? "track" : "stream_index", Type::Int, false},
                          {"cache", Type::Bool, false},
                          {"cachefile", Type::String, false},
                          {"fpsnum", Type::Int, false},
                          {"fpsden", Type::Int, false}}});
        // Wav kind, so source() checks the file, and count charges the call as a file read, not an
        // effect.
        for (const char* name : {"FFAudioSource", "LWLibavAudioSource"})
            t.push_back({name,
                         Step::Kind::Wav,
                         {{"source", Type::String, true},
                          {SameName(name, "FFAudioSource") ? "track" : "stream_index", Type::Int, false},
                          {"cache", Type::Bool, false},
                          {"cachefile", Type::String, false}}});
        // Same shape as MergeChannels: two required clips, then optional clip3 and up to
        // kMaxListed clips.
        for (const char* name : {"StackHorizontal", "StackVertical"}) {
            Function fn{name, Step::Kind::Effect, {{"clip1", Type::Clip, true}, {"clip2", Type::Clip, true}}};
            for (int i = 2; i < kMaxListed; ++i)
                fn.params.push_back({listedName("clip", i), Type::Clip, false});
            t.push_back(fn);
        }
        // FadeIn and FadeOut add one black frame, FadeIn0/FadeOut0 none, FadeIn2/FadeOut2 two.
        for (const char* name : {"FadeIn", "FadeOut", "FadeIn0", "FadeOut0", "FadeIn2", "FadeOut2"})
            t.push_back({name,
                         Step::Kind::Effect,
                         {clip,
                          {"num_frames", Type::Int, true},
                          {"color", Type::Int, false},
                          {"fps", Type::Float, false}}});
        // The copy returned here becomes the static all, which findFunction and DescribeStep read
        // from then on.
        return t;
    }();
    return all;
}

} // namespace

// Frees a chain of steps with a loop rather than nested destructor calls, so a long chain of
// effects cannot exhaust the stack. Each step this loop holds the last reference to has its inputs
// taken into pending first. When it is freed at the end of the iteration its own destructor finds
// no inputs. Steps still shared elsewhere only lose one reference.
Step::~Step() {
    std::vector<StepPtr> pending = std::move(inputs);
    while (!pending.empty()) {
        StepPtr step = std::move(pending.back());
        pending.pop_back();
        // The last owner takes the step's inputs over before it goes, so that it goes
        // without any.
        if (step.use_count() == 1) {
            // This runs only when step is the sole owner, so emptying its inputs cannot affect
            // anyone else.
            auto& in = const_cast<Step&>(*step).inputs;
            for (StepPtr& s : in)
                pending.push_back(std::move(s));
            in.clear();
        }
    }
}

namespace {

// A linear scan where the first SameName match wins. The pointer refers into the static table and
// stays valid for the program's life.
const Function* findFunction(const std::string& name) {
    for (const Function& f : functions())
        if (SameName(f.name, name)) return &f;
    return nullptr;
}

// The expected-type words used in bind's error messages.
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
    case Type::Val:
        return "a value";
    }
    return "";
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127. Names and texts are
// lowered this way for case-insensitive variable keys and comparisons.
std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Whole numbers are printed by truncating to int64. Others go through an ostream with its default
// six significant digits, and get ".0" when the result has no point or exponent. So 2.0 prints as
// "2.0", 0.5 as "0.5", 1e+20 unchanged, and 3.14159265 as "3.14159".
std::string numberText(double v, bool whole) {
    if (whole) return std::to_string(int64_t(v));
    std::ostringstream o;
    o << v;
    std::string t = o.str();
    if (t.find_first_of(".e") == std::string::npos) t += ".0";
    return t;
}

// A text longer than this is not one a script needs, and doubling one would soon fill memory.
constexpr size_t kMaxText = 1024 * 1024;

// A value while the script runs.
struct Val {
    // Undefined is the value of an optional parameter not given, and of a statement list that ends
    // without a value. Defined tests for it, and bind treats it as not given.
    enum class Kind { Undefined, Int, Float, String, Bool, Clip };
    Kind kind = Kind::Undefined;
    double number = 0; // a whole number within 32 bits, a float, or 1/0 for true/false
    std::string text;
    // The step a clip value stands for. Clips compare equal in compare only when they hold the
    // same Step.
    StepPtr clip;

    // The number is stored as given. Callers keep results within 32 bits by passing them through
    // wrap32.
    static Val Int(double n) {
        Val v;
        v.kind = Kind::Int;
        v.number = n;
        return v;
    }
    static Val Float(double n) {
        Val v;
        v.kind = Kind::Float;
        v.number = n;
        return v;
    }
    static Val Bool(bool b) {
        Val v;
        v.kind = Kind::Bool;
        v.number = b ? 1 : 0;
        return v;
    }
    // Whole numbers count as numbers, so they fit Float parameters and mix with floats in
    // arithmetic and ordering.
    bool IsNumber() const { return kind == Kind::Int || kind == Kind::Float; }
};

const char* kindWord(Val::Kind k) {
    switch (k) {
    case Val::Kind::Undefined:
        return "nothing";
    case Val::Kind::Int:
        return "a whole number";
    case Val::Kind::Float:
        return "a number";
    case Val::Kind::String:
        return "a text";
    case Val::Kind::Bool:
        return "true or false";
    case Val::Kind::Clip:
        return "a clip";
    }
    return "";
}

// How a value is shown in a message.
std::string shown(const Val& v) {
    // Texts are cut to their first 40 characters so a long string cannot swamp an error message.
    // Clips and undefined values show as their kind word.
    switch (v.kind) {
    case Val::Kind::Int:
    case Val::Kind::Float:
        return numberText(v.number, v.kind == Val::Kind::Int);
    case Val::Kind::String:
        return "\"" + v.text.substr(0, 40) + "\"";
    case Val::Kind::Bool:
        return v.number != 0 ? "true" : "false";
    default:
        return kindWord(v.kind);
    }
}

// AviSynth's whole numbers are 32 bits and wrap around.
double wrap32(int64_t n) {
    // Keeps the low 32 bits and reads them as signed. For example, 2147483647 + 1 = 2147483648
    // becomes -2147483648, and 65536 * 65536 = 4294967296 becomes 0.
    return double(int32_t(uint32_t(uint64_t(n))));
}

// Only Float widens: it accepts Int too, and bind then relabels the bound value as Float so its
// text gets a ".0".
bool fits(Type t, const Val& v) {
    switch (t) {
    case Type::Int:
        return v.kind == Val::Kind::Int;
    case Type::Float:
        return v.IsNumber();
    case Type::String:
        return v.kind == Val::Kind::String;
    case Type::Bool:
        return v.kind == Val::Kind::Bool;
    case Type::Clip:
        return v.kind == Val::Kind::Clip;
    case Type::Val:
        return true;
    }
    return false;
}

// Matches lower-case type words exactly. Anything else, including an empty word, gives Val, which
// fits every value.
Type typeOf(const std::string& word) {
    if (word == "clip") return Type::Clip;
    if (word == "int") return Type::Int;
    if (word == "float") return Type::Float;
    if (word == "string") return Type::String;
    if (word == "bool") return Type::Bool;
    return Type::Val;
}

struct Scope {
    // Each user-function call gets a fresh Scope, so the caller's locals and last are not visible
    // inside it. Globals are reached through m_globals in lookup.
    std::map<std::string, Val> vars; // by their names in lower case; "last" among them
};

// Relative paths in the body resolve against folder, the folder of the script the definition came
// from, however the call was reached.
struct UserFunction {
    NodePtr def;
    fs::path folder; // of the script it is written in, for the files it names
};

// One Planner serves a single run. Its counters and m_error build up across all statements,
// imports and calls, and only the first failure is kept.
class Planner {
public:
    // The error_code overloads leave the paths empty on failure, and the checks against m_reading
    // and m_self skip empty paths. Putting m_self at the bottom of m_reading makes an Import of
    // the main script fail as already being read.
    explicit Planner(const std::string& scriptPath) {
        std::error_code ec;
        m_folder = fs::path(scriptPath).parent_path();
        m_self = fs::weakly_canonical(fs::absolute(scriptPath, ec), ec);
        m_reading.push_back(m_self);
    }

    // When the parse failed its message is returned unchanged. Otherwise the result is the
    // returned clip or, lacking a return line, the clip in last.
    ScriptPlan Run(const ScriptText& text) {
        ScriptPlan plan;
        // Nothing runs for text that failed to parse.
        if (!text.Ok()) {
            plan.error = text.error;
            return plan;
        }
        Scope scope;
        Val result;
        bool returned = false;
        if (run(text.statements, scope, &result, &returned)) {
            // A script without a return line gives last.
            if (!returned) {
                auto it = scope.vars.find("last");
                if (it == scope.vars.end() || it->second.kind != Val::Kind::Clip)
                    m_error = "the script has no return line, and no line gives last a clip";
                else
                    plan.result = it->second.clip;
            } else if (result.kind != Val::Kind::Clip) {
                m_error = "the script returns " + shown(result) + ", not a clip";
            } else {
                plan.result = result.clip;
            }
        }
        plan.error = m_error;
        // A plan with an error never carries a result, even when a clip was found before the error
        // was recorded.
        if (!plan.error.empty()) plan.result.reset();
        return plan;
    }

private:
    // Only the first message is kept, so an error that causes further failures up the call chain
    // is the one reported. It always returns false, so callers can write return fail(...).
    bool fail(int line, const std::string& why) {
        if (m_error.empty()) m_error = "line " + std::to_string(line) + ": " + why;
        return false;
    }

    // Runs statements in a scope: the value is that of a return, or of the last statement
    // when it is a bare expression.
    bool run(const std::vector<NodePtr>& statements, Scope& scope, Val* result, bool* returned) {
        // Functions are known from the start of the text that defines them.
        for (const NodePtr& st : statements)
            if (st->kind == Node::Kind::Function) m_functions[lower(st->text)] = {st, m_folder};
        *result = Val();
        // result is cleared before each statement, so a script ending in an assignment yields
        // undefined rather than an earlier expression's value.
        for (const NodePtr& st : statements) {
            *result = Val();
            // Function definitions were registered in the loop above, so a call may come before
            // its definition in the text.
            if (st->kind == Node::Kind::Function) continue;
            Val v;
            // Each non-function statement carries its expression as kids[0].
            if (!eval(*st->kids[0], scope, &v)) return false;
            switch (st->kind) {
            case Node::Kind::Assign:
                // Assignments go to the current scope under the lower-cased name. A global of the
                // same name is then hidden, because lookup checks the scope first.
                scope.vars[lower(st->text)] = std::move(v);
                break;
            case Node::Kind::Global:
                // Globals live on the planner, so they outlast the scope, user function or import
                // that set them.
                m_globals[lower(st->text)] = std::move(v);
                break;
            case Node::Kind::Return:
                *result = std::move(v);
                *returned = true;
                return true; // what follows a return is never run
            // Any other statement is a bare expression. Its value becomes result, so it serves as
            // a function's value when it comes last.
            default:
                // A bare expression that makes a clip gives it to last.
                if (v.kind == Val::Kind::Clip) scope.vars["last"] = v;
                *result = std::move(v);
                break;
            }
        }
        return true;
    }

    // Locals first, then globals, both by lower-cased name. Returns false when neither has it, so
    // the caller can try a function of that name.
    bool lookup(const Scope& scope, const std::string& name, Val* out) {
        auto it = scope.vars.find(lower(name));
        if (it != scope.vars.end()) {
            *out = it->second;
            return true;
        }
        it = m_globals.find(lower(name));
        if (it != m_globals.end()) {
            *out = it->second;
            return true;
        }
        return false;
    }

    // Every node evaluated counts toward kMaxWork over the whole run, which bounds loops built
    // from recursive user functions. m_depth bounds nesting for the stack, and it is restored
    // whether or not evaluation succeeds.
    bool eval(const Node& n, Scope& scope, Val* out) {
        if (++m_work > kMaxWork)
            return fail(n.line, "the script takes more than " + std::to_string(kMaxWork) + " steps to run");
        // Deep expressions in deep calls would exhaust the stack.
        if (m_depth >= 2 * kMaxDepth) return fail(n.line, "the script is nested too deeply");
        ++m_depth;
        const bool ok = evalNode(n, scope, out);
        --m_depth;
        return ok;
    }

    // Literals become values directly. The other kinds hand off to the helpers, and any kind not
    // handled here fails.
    bool evalNode(const Node& n, Scope& scope, Val* out) {
        switch (n.kind) {
        case Node::Kind::Int:
            *out = Val::Int(n.number);
            return true;
        case Node::Kind::Float:
            *out = Val::Float(n.number);
            return true;
        case Node::Kind::Bool:
            *out = Val::Bool(n.number != 0);
            return true;
        case Node::Kind::String:
            out->kind = Val::Kind::String;
            out->text = n.text;
            return true;
        // A variable is looked for first and a function second, so a variable named like a
        // function hides it. A bare Reverse becomes Reverse(last).
        case Node::Kind::Variable:
            if (lookup(scope, n.text, out)) return true;
            // A function may be called by its name alone.
            if (m_functions.count(lower(n.text)) || findFunction(n.text)) return call(n, scope, out);
            return fail(n.line, "unknown variable " + n.text);
        case Node::Kind::Call:
            return call(n, scope, out);
        case Node::Kind::Unary:
            return unary(n, scope, out);
        case Node::Kind::Binary:
            return binary(n, scope, out);
        // Only the chosen branch is evaluated, so the other may hold calls that would fail.
        case Node::Kind::Ternary: {
            Val c;
            if (!eval(*n.kids[0], scope, &c)) return false;
            if (c.kind != Val::Kind::Bool)
                return fail(n.line, "the condition before \"?\" must be true or false, not " + shown(c));
            return eval(*n.kids[c.number != 0 ? 1 : 2], scope, out);
        }
        default:
            // Reached when a statement kind such as an assignment turns up where a value is
            // needed.
            return fail(n.line, "a statement is not a value");
        }
    }

    // "!" needs true or false. Any other operator needs a number and leaves it unchanged unless it
    // is "-". Negating a whole number wraps, so -(-2147483648) gives -2147483648 again.
    bool unary(const Node& n, Scope& scope, Val* out) {
        Val v;
        if (!eval(*n.kids[0], scope, &v)) return false;
        if (n.text == "!") {
            if (v.kind != Val::Kind::Bool) return fail(n.line, "\"!\" takes true or false, not " + shown(v));
            *out = Val::Bool(v.number == 0);
            return true;
        }
        if (!v.IsNumber()) return fail(n.line, "\"" + n.text + "\" takes a number, not " + shown(v));
        *out = v;
        if (n.text == "-") out->number = v.kind == Val::Kind::Int ? wrap32(-int64_t(v.number)) : -v.number;
        return true;
    }

    // The left side is always evaluated. The right side is skipped only for && and || when the
    // left already decides.
    bool binary(const Node& n, Scope& scope, Val* out) {
        const std::string& op = n.text;
        Val a, b;
        if (!eval(*n.kids[0], scope, &a)) return false;
        if (op == "&&" || op == "||") {
            if (a.kind != Val::Kind::Bool)
                return fail(n.line, "\"" + op + "\" takes true or false, not " + shown(a));
            // The right side is not run when the left decides.
            if ((op == "&&") == (a.number == 0)) {
                *out = a;
                return true;
            }
            if (!eval(*n.kids[1], scope, &b)) return false;
            if (b.kind != Val::Kind::Bool)
                return fail(n.line, "\"" + op + "\" takes true or false, not " + shown(b));
            *out = b;
            return true;
        }
        if (!eval(*n.kids[1], scope, &b)) return false;
        auto wrong = [&] {
            return fail(n.line,
                        "\"" + op + "\" cannot take " + kindWord(a.kind) + " and " + kindWord(b.kind));
        };
        // ++ always joins, and + joins when its left side is a clip. Both sides must then be
        // clips.
        if (op == "++" || (op == "+" && a.kind == Val::Kind::Clip)) {
            if (a.kind != Val::Kind::Clip || b.kind != Val::Kind::Clip) return wrong();
            return join(n, a.clip, b.clip, out);
        }
        // Two texts are joined only while the total stays within kMaxText, so repeated doubling in
        // a script fails instead of growing without bound.
        if (op == "+" && a.kind == Val::Kind::String && b.kind == Val::Kind::String) {
            if (a.text.size() + b.text.size() > kMaxText)
                return fail(n.line, "a text longer than " + std::to_string(kMaxText / 1024 / 1024) + " MB");
            out->kind = Val::Kind::String;
            out->text = a.text + b.text;
            return true;
        }
        // Comparison operators go to compare before the number check, because they also take
        // texts, bools and clips.
        if (op == "==" || op == "!=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=")
            return compare(n, a, b, out);
        if (!a.IsNumber() || !b.IsNumber()) return wrong();
        // Two whole numbers are worked in 64 bits and wrapped to 32, so no product of two 32-bit
        // values overflows first. Division truncates toward zero: -7 / 2 gives -3 and -7 % 2 gives
        // -1.
        if (a.kind == Val::Kind::Int && b.kind == Val::Kind::Int) {
            const int64_t x = int64_t(a.number), y = int64_t(b.number);
            if ((op == "/" || op == "%") && y == 0) return fail(n.line, "division by zero");
            int64_t r = 0;
            if (op == "+") r = x + y;
            if (op == "-") r = x - y;
            if (op == "*") r = x * y;
            if (op == "/") r = x / y;
            if (op == "%") r = x % y;
            *out = Val::Int(wrap32(r));
            return true;
        }
        // Any float operand makes the result a float. fmod keeps the sign of x. A result that is
        // infinite, NaN or beyond FLT_MAX fails rather than being passed on.
        const double x = a.number, y = b.number;
        if ((op == "/" || op == "%") && y == 0) return fail(n.line, "division by zero");
        double r = 0;
        if (op == "+") r = x + y;
        if (op == "-") r = x - y;
        if (op == "*") r = x * y;
        if (op == "/") r = x / y;
        if (op == "%") r = std::fmod(x, y);
        if (!std::isfinite(r) || std::fabs(r) > double(FLT_MAX)) return fail(n.line, "number too large");
        *out = Val::Float(r);
        return true;
    }

    // Numbers compare by value across kinds, so 2 == 2.0 is true. Texts compare in lower case.
    // Bools and clips support only equality, with clips equal only when they are the same Step.
    // Any other pairing fails, even for ==.
    bool compare(const Node& n, const Val& a, const Val& b, Val* out) {
        const std::string& op = n.text;
        int order = 0;
        bool ordered = true;
        if (a.IsNumber() && b.IsNumber()) {
            order = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        } else if (a.kind == Val::Kind::String && b.kind == Val::Kind::String) {
            // AviSynth compares texts without regard to case.
            const int c = lower(a.text).compare(lower(b.text));
            order = c < 0 ? -1 : c > 0 ? 1 : 0;
        } else if (a.kind == b.kind && (a.kind == Val::Kind::Bool || a.kind == Val::Kind::Clip)) {
            ordered = false;
            // For bools and clips, order is 0 when equal and 1 otherwise, which is all that == and
            // != need.
            order = a.kind == Val::Kind::Bool ? (a.number != b.number) : (a.clip != b.clip);
        } else {
            return fail(n.line, "\"" + op + "\" cannot compare " + std::string(kindWord(a.kind)) + " and " +
                                    kindWord(b.kind));
        }
        if (op == "==")
            *out = Val::Bool(order == 0);
        else if (op == "!=" || op == "<>")
            *out = Val::Bool(order != 0);
        else if (!ordered)
            return fail(n.line, "\"" + op + "\" cannot order " + std::string(kindWord(a.kind)));
        else if (op == "<")
            *out = Val::Bool(order < 0);
        else if (op == ">")
            *out = Val::Bool(order > 0);
        else if (op == "<=")
            *out = Val::Bool(order <= 0);
        else
            *out = Val::Bool(order >= 0);
        return true;
    }

    // `a + b` (UnalignedSplice) and `a ++ b` (AlignedSplice) both make one join of the clips
    // in order; a join of joins made the same way is one join.
    bool join(const Node& n, const StepPtr& a, const StepPtr& b, Val* out) {
        auto step = std::make_shared<Step>();
        step->kind = Step::Kind::Join;
        step->line = n.line;
        step->function = n.text;
        for (const StepPtr& s : {a, b}) {
            if (s->kind == Step::Kind::Join && s->function == n.text)
                step->inputs.insert(step->inputs.end(), s->inputs.begin(), s->inputs.end());
            else
                step->inputs.push_back(s);
        }
        // The count is taken after flattening, so it limits the clips in one join, not the number
        // of operators used.
        if (step->inputs.size() > size_t(kMaxFiles))
            return fail(n.line, "a script may join at most " + std::to_string(kMaxFiles) + " clips");
        out->kind = Val::Kind::Clip;
        out->clip = step;
        return true;
    }

    // Parameters as bind sees them. Both built-in Params and user-function declarations are turned
    // into this form.
    struct Spec {
        std::string name;
        Type type;
        bool required;
    };

    // Binds the values given to a function's parameters: by position, then by name. A value
    // that is nothing (an optional parameter not given) counts as not given.
    bool bind(const std::string& f, const std::vector<Spec>& specs, const std::vector<Val>& vals,
              const std::vector<std::string>& names, std::vector<Val>* bound, std::string* why) {
        // Every slot starts as undefined and not given. Only values that bind replace them.
        bound->assign(specs.size(), Val());
        std::vector<bool> given(specs.size(), false);
        size_t position = 0;
        bool named = false;
        for (size_t i = 0; i < vals.size(); ++i) {
            size_t p = 0;
            if (names[i].empty()) {
                // The comma expression stores the message and then returns false.
                if (named) return *why = f + ": a value without a name follows a named one", false;
                if (position >= specs.size())
                    return *why = f + " takes at most " + std::to_string(specs.size()) + " arguments, " +
                                  std::to_string(vals.size()) + " are given",
                           false;
                // Positional values fill the parameters in order. One too many fails before any
                // type check.
                p = position++;
            } else {
                named = true;
                // p starts past the end and stays there when no parameter has the name. Otherwise
                // the last parameter matching by SameName wins.
                p = specs.size();
                for (size_t k = 0; k < specs.size(); ++k)
                    if (SameName(specs[k].name, names[i])) p = k;
                if (p == specs.size()) return *why = f + " has no argument " + names[i], false;
            }
            if (given[p]) return *why = f + ": " + specs[p].name + " is given twice", false;
            given[p] = true;
            // An undefined value, such as an optional parameter passed on by a user function,
            // leaves its parameter ungiven. A required parameter that gets one then fails below.
            if (vals[i].kind == Val::Kind::Undefined) {
                given[p] = false;
                continue;
            }
            if (!fits(specs[p].type, vals[i]))
                return *why = f + ": " + specs[p].name + " must be " + typeWord(specs[p].type) + ", not " +
                              shown(vals[i]),
                       false;
            (*bound)[p] = vals[i];
            // A whole number given for a Float parameter is stored as a float, so Blur(c, 1)
            // records amount as "1.0".
            if (specs[p].type == Type::Float) (*bound)[p].kind = Val::Kind::Float;
        }
        for (size_t k = 0; k < specs.size(); ++k)
            if (specs[k].required && !given[k])
                return *why = f + " needs its argument " + specs[k].name + " (" +
                              std::to_string(vals.size()) + " of " +
                              std::to_string(std::count_if(specs.begin(), specs.end(),
                                                           [](const Spec& s) { return s.required; })) +
                              " given)",
                       false;
        return true;
    }

    // Binds with the implicit last: a function whose first parameter is a clip, called without
    // one, takes last.
    bool bindWithLast(const Node& n, Scope& scope, const std::string& f, const std::vector<Spec>& specs,
                      std::vector<Val> vals, std::vector<std::string> names, std::vector<Val>* bound) {
        std::string why;
        const bool takesClip = !specs.empty() && specs[0].type == Type::Clip;
        bool clipNamed = false;
        for (const std::string& name : names)
            clipNamed = clipNamed || (takesClip && SameName(name, specs[0].name));
        // Only an unnamed clip in first place counts as giving the clip. A clip passed by another
        // parameter's name does not.
        const bool clipFirst = !vals.empty() && names[0].empty() && vals[0].kind == Val::Kind::Clip;
        auto last = scope.vars.find("last");
        const bool haveLast = last != scope.vars.end() && last->second.kind == Val::Kind::Clip;
        // A clip that is optional (BlankClip's pattern) is never last unless given: a first
        // value of another kind goes to the next argument.
        if (takesClip && !specs[0].required && !n.dot && !clipNamed && !clipFirst) {
            // The placeholder takes the clip's position, so bind leaves the clip ungiven and moves
            // the values up one parameter.
            vals.insert(vals.begin(), Val());
            names.insert(names.begin(), "");
            if (bind(f, specs, vals, names, bound, &why)) return true;
            return fail(n.line, why);
        }
        if (!takesClip || n.dot || clipNamed || clipFirst) {
            if (bind(f, specs, vals, names, bound, &why)) return true;
            // AudioDub(sound) is AudioDub(last, sound).
            if (!takesClip || n.dot || clipNamed || !haveLast) return fail(n.line, why);
            std::string second;
            vals.insert(vals.begin(), last->second);
            names.insert(names.begin(), "");
            if (bind(f, specs, vals, names, bound, &second)) return true;
            return fail(n.line, why);
        }
        // The clip is required, the call gave none, and last holds no clip.
        if (!haveLast) return fail(n.line, f + " is given no clip, and last has none");
        vals.insert(vals.begin(), last->second);
        names.insert(names.begin(), "");
        if (bind(f, specs, vals, names, bound, &why)) return true;
        return fail(n.line, why);
    }

    // All arguments are evaluated before the name is resolved, so an unknown variable fails even
    // inside Defined. User functions are looked up before the built-ins, so a script's own
    // function replaces a table entry with the same name.
    bool call(const Node& n, Scope& scope, Val* out) {
        std::vector<Val> vals(n.kids.size());
        for (size_t i = 0; i < n.kids.size(); ++i)
            if (!eval(*n.kids[i], scope, &vals[i])) return false;
        const std::string& name = n.text;
        auto user = m_functions.find(lower(name));
        if (user != m_functions.end()) return callUser(n, scope, user->second, vals, out);
        // Both take exactly their argument count. Defined reports whether its value is not
        // undefined, and Default returns the first value unless it is undefined.
        if (SameName(name, "Defined") || SameName(name, "Default")) {
            const size_t want = SameName(name, "Defined") ? 1 : 2;
            if (vals.size() != want)
                return fail(n.line, name + " takes " + std::to_string(want) + " arguments, " +
                                        std::to_string(vals.size()) + " are given");
            const bool defined = vals[0].kind != Val::Kind::Undefined;
            if (want == 1)
                *out = Val::Bool(defined);
            else
                *out = defined ? vals[0] : vals[1];
            return true;
        }
        if (SameName(name, "Import")) {
            if (vals.size() != 1 || vals[0].kind != Val::Kind::String)
                return fail(n.line, "Import takes the path of a script, as a \"quoted\" text");
            // Import runs in the caller's scope, so what the imported script assigns is visible
            // afterwards.
            return import(n.line, scope, vals[0].text, out);
        }
        const Function* f = findFunction(name);
        if (!f) return fail(n.line, "unknown function " + name);
        std::vector<Spec> specs;
        for (const Param& p : f->params)
            specs.push_back({p.name, p.type, p.required});
        std::vector<Val> bound;
        if (!bindWithLast(n, scope, f->name, specs, std::move(vals), n.names, &bound)) return false;
        // Limits are charged only after binding succeeds, so a call that fails to bind uses none
        // of them.
        if (!count(n.line, *f)) return false;
        auto step = std::make_shared<Step>();
        step->kind = f->kind;
        step->line = n.line;
        step->function = f->name;
        // Clips become inputs in parameter order. Other values go into args by parameter name,
        // with their number and their text form. Undefined slots are skipped, so args holds only
        // what the call gave.
        for (size_t i = 0; i < specs.size(); ++i) {
            const Val& v = bound[i];
            if (v.kind == Val::Kind::Undefined) continue;
            if (v.kind == Val::Kind::Clip) {
                step->inputs.push_back(v.clip);
                continue;
            }
            Value arg;
            arg.number = v.number;
            if (v.kind == Val::Kind::String) {
                arg.kind = Value::Kind::String;
                arg.text = v.text;
            } else if (v.kind == Val::Kind::Bool) {
                arg.kind = Value::Kind::Bool;
                arg.text = v.number != 0 ? "true" : "false";
            } else {
                arg.whole = v.kind == Val::Kind::Int;
                arg.text = numberText(v.number, arg.whole);
            }
            step->args[specs[i].name] = std::move(arg);
        }
        // Source steps must name an existing file, checked against the current folder.
        if (step->kind == Step::Kind::Video || step->kind == Step::Kind::Wav)
            if (!source(n.line, step.get())) return false;
        out->kind = Val::Kind::Clip;
        out->clip = step;
        return true;
    }

    // Binds like a built-in, with the same use of last, then runs the body in a fresh scope that
    // holds only the parameters. Undefined ones stay undefined, so Defined works on them. The
    // planner's folder is switched to the definition's for the body and restored afterwards, on
    // success or failure.
    bool callUser(const Node& n, Scope& scope, const UserFunction& f, std::vector<Val> vals, Val* out) {
        const Node& def = *f.def;
        std::vector<Spec> specs;
        for (const Parameter& p : def.params)
            specs.push_back({p.name, typeOf(p.type), !p.optional});
        std::vector<Val> bound;
        if (!bindWithLast(n, scope, def.text, specs, std::move(vals), n.names, &bound)) return false;
        // m_calls counts calls in progress, not calls made, so deep recursion fails while many
        // calls in a row do not.
        if (m_calls >= kMaxCallDepth) return fail(n.line, def.text + " calls itself too deeply");
        // The function runs in a scope of its own, with its own last.
        Scope inner;
        for (size_t i = 0; i < specs.size(); ++i)
            inner.vars[lower(specs[i].name)] = bound[i];
        const fs::path folder = m_folder;
        m_folder = f.folder;
        ++m_calls;
        bool returned = false;
        // out receives the body's return value, or the value of its last statement when that is a
        // bare expression. A body ending in an assignment gives undefined.
        const bool ok = run(def.body, inner, out, &returned);
        --m_calls;
        m_folder = folder;
        return ok;
    }

    // The other script's statements run here, in this scope; its functions and globals stay.
    bool import(int line, Scope& scope, const std::string& given, Val* out) {
        fs::path p(given);
        if (p.is_relative()) p = m_folder / p;
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(p, ec);
        for (const fs::path& r : m_reading)
            if (!r.empty() && r == real) return fail(line, "Import of a script that is already being read");
        if (int(m_reading.size()) > kMaxImportDepth)
            return fail(line, "imports are nested more than " + std::to_string(kMaxImportDepth) + " deep");
        // An import inside a function may run many times; each reads and runs the whole text.
        if (++m_imports > kMaxFiles)
            return fail(line, "a script may import at most " + std::to_string(kMaxFiles) + " scripts");
        std::string text, why;
        // Each import is checked by ReadScriptFile against kMaxScriptBytes, then by the running
        // total below.
        if (!ReadScriptFile(p.string(), &text, &why)) return fail(line, "Import of " + given + ": " + why);
        m_importedBytes += text.size();
        if (m_importedBytes > 4 * kMaxScriptBytes)
            return fail(line, "the imported scripts are larger than " +
                                  std::to_string(4 * kMaxScriptBytes / (1024 * 1024)) + " MB in all");
        const ScriptText read = ReadScriptText(text);
        if (!read.Ok()) return fail(line, "in " + given + ", " + read.error);
        const fs::path folder = m_folder;
        // Paths inside the imported script resolve against its own folder while it runs, and
        // m_reading holds it so that it cannot import itself.
        m_folder = p.parent_path();
        m_reading.push_back(real);
        bool returned = false;
        const bool ok = run(read.statements, scope, out, &returned);
        m_reading.pop_back();
        m_folder = folder;
        if (!ok) {
            // The line in the other script, after the line of the Import.
            const std::string inner = m_error;
            m_error.clear();
            return fail(line, "in " + given + ", " + inner);
        }
        // Only an explicit return in the imported script gives Import a value. Otherwise the call
        // is undefined.
        if (!returned) *out = Val();
        return true;
    }

    // Effects and AudioDub share one limit, source files another, and Reverse has its own on top
    // of the effect limit. Joins are not charged here; join limits its own size.
    bool count(int line, const Function& f) {
        if ((f.kind == Step::Kind::Effect || f.kind == Step::Kind::AudioDub) && ++m_effects > kMaxEffects)
            return fail(line, "a script may apply at most " + std::to_string(kMaxEffects) + " effects");
        if ((f.kind == Step::Kind::Video || f.kind == Step::Kind::Wav) && ++m_files > kMaxFiles)
            return fail(line, "a script may read at most " + std::to_string(kMaxFiles) + " files");
        if (SameName(f.name, "Reverse") && ++m_reverses > kMaxReverses)
            return fail(line, "a script may reverse at most " + std::to_string(kMaxReverses) + " times");
        return true;
    }

    // Reads the file argument, or source for the source functions that use that name. The path is
    // resolved against the current folder and must be an existing file other than a directory. The
    // step records the joined path, not the canonical one.
    bool source(int line, Step* step) {
        const std::string given = step->Has("file") ? step->Text("file") : step->Text("source");
        if (given.empty()) return fail(line, std::string(step->function) + " is given no file");
        fs::path p(given);
        // Scripts written on Windows may name "C:\folder\clip.avi"; such a path has no meaning
        // here and is looked for as it stands.
        if (p.is_relative()) p = m_folder / p;
        std::error_code ec;
        if (!fs::exists(p, ec) || fs::is_directory(p, ec))
            return fail(line, "the file " + given + " does not exist");
        const fs::path real = fs::weakly_canonical(p, ec);
        // Compared in canonical form, so the main script is caught under any spelling that
        // resolves to it.
        if (!m_self.empty() && real == m_self) return fail(line, "the script reads itself: " + given);
        // Any path ending in .avs is refused as a source, whatever its contents.
        if (IsEffectsScript(p.string()))
            return fail(line, "a script cannot be read as the source of another script: " + given);
        step->path = p.string();
        return true;
    }

    // m_folder follows whichever script's code is running and changes during imports and user
    // calls. m_self stays the main script.
    fs::path m_folder, m_self;
    std::vector<fs::path> m_reading; // the scripts being read, the first one at the bottom
    std::map<std::string, Val> m_globals;
    // Keyed by lower-cased name. A later definition with the same name replaces an earlier one,
    // including across imports.
    std::map<std::string, UserFunction> m_functions;
    std::string m_error;
    // Totals for the whole run, checked against kMaxEffects, kMaxFiles and kMaxReverses in count.
    int m_effects = 0, m_files = 0, m_reverses = 0;
    // m_calls and m_depth rise and fall with nesting. m_imports only rises.
    int m_calls = 0, m_depth = 0, m_imports = 0;
    size_t m_importedBytes = 0;
    // Counts every eval call in the run, for the kMaxWork limit.
    long m_work = 0;
};

} // namespace

namespace {

// The planner follows the script's expressions and calls down the stack, as deep as its limits
// let a script go; it runs on a thread of its own whose stack holds the deepest of them in any
// build (a sanitizer's frames are several times larger), whatever thread asked.
constexpr size_t kPlannerStack = 64 * 1024 * 1024;

// Holds pointers to the caller's text and path. They stay valid because PlanScript waits for the
// thread before returning.
struct PlanWork {
    const ScriptText* text;
    const std::string* path;
    ScriptPlan plan;
};

// The Planner is built and run entirely on the new thread, so all of its recursion uses that
// thread's large stack.
void* planOnThread(void* arg) {
    auto* work = static_cast<PlanWork*>(arg);
    work->plan = Planner(*work->path).Run(*work->text);
    return nullptr;
}

} // namespace

// Blocks until the planning thread ends. If the attributes, the stack size or the thread cannot be
// set up, it returns an error plan without running the planner.
ScriptPlan PlanScript(const ScriptText& text, const std::string& scriptPath) {
    PlanWork work{&text, &scriptPath, {}};
    pthread_attr_t attr;
    pthread_t thread;
    bool started = pthread_attr_init(&attr) == 0;
    if (started) {
        started = pthread_attr_setstacksize(&attr, kPlannerStack) == 0 &&
                  pthread_create(&thread, &attr, planOnThread, &work) == 0;
        // The attributes are no longer needed once the thread exists, and they are destroyed
        // whether or not creation succeeded.
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        work.plan.error = "the script cannot be read: no thread could be started for it";
        return work.plan;
    }
    // After the join the thread has written its result into work.plan, so the plan can be moved
    // out.
    pthread_join(thread, nullptr);
    return std::move(work.plan);
}

// The size is checked on disk before reading, so a file over kMaxScriptBytes is never loaded. A
// missing file shows up here as the error code's message. The file is read whole, in binary.
bool ReadScriptFile(const std::string& path, std::string* text, std::string* why) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        *why = "the script cannot be read: " + ec.message();
        return false;
    }
    if (size > kMaxScriptBytes) {
        *why = "the script is larger than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "the script cannot be read";
        return false;
    }
    std::ostringstream read;
    read << in.rdbuf();
    *text = read.str();
    return true;
}

ScriptPlan PlanScriptFile(const std::string& scriptPath) {
    ScriptPlan plan;
    std::string text;
    // Read errors go straight into the plan. Parse errors are carried in the ScriptText and
    // reported by Planner::Run.
    if (!ReadScriptFile(scriptPath, &text, &plan.error)) return plan;
    return PlanScript(ReadScriptText(text), scriptPath);
}

// Renders a step tree recursively. Sources show their path. Other steps show their function, their
// inputs, then their non-clip args in table order, with optional ones written as name=value and
// texts in quotes. For example: Trim(Video(/x/a.avi),0,100,pad=true). Join steps get no args from
// join, so only their inputs are listed.
std::string DescribeStep(const Step& step) {
    switch (step.kind) {
    case Step::Kind::Video:
        return "Video(" + step.path + ")";
    case Step::Kind::Wav:
        return "Wav(" + step.path + ")";
    default:
        break;
    }
    std::string out = step.kind == Step::Kind::Join ? "Join" + step.function : step.function;
    out += "(";
    bool first = true;
    for (const StepPtr& in : step.inputs) {
        out += (first ? "" : ",") + DescribeStep(*in);
        first = false;
    }
    // The table gives the order and the required flags. Args are printed only when the step's
    // function is found there.
    const Function* f = findFunction(step.function);
    if (f)
        for (const Param& p : f->params) {
            auto it = step.args.find(p.name);
            if (p.type == Type::Clip || it == step.args.end()) continue;
            out += (first ? "" : ",") + (p.required ? std::string() : std::string(p.name) + "=");
            first = false;
            const Value& v = it->second;
            out += v.kind == Value::Kind::String ? "\"" + v.text + "\"" : v.text;
        }
    return out + ")";
}

// The last four characters are compared with SameName. A path of only ".avs", four characters
// long, does not count.
bool IsEffectsScript(const std::string& path) {
    return path.size() > 4 && SameName(path.substr(path.size() - 4), ".avs");
}

} // namespace rb::media::script
