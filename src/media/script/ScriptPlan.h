#pragma once
// Inside rb_media only, and free of libav's types: what an effects script means. The
// statements are run from the top with AviSynth's meanings: variables of any kind (numbers,
// texts, true/false, clips), `last` taking every bare expression that makes a clip and
// standing in for the clip a filter is not given, globals, the user's functions and Import.
// The script's result becomes a tree of steps: sources at the leaves, then joins, effects and
// the sound dubbing. Every function's arguments are bound here, by position or by name, so
// that a wrong count or a wrong kind of value is told with its line before any file is
// opened.
#include "ScriptText.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rb::media::script {

struct Step;
using StepPtr = std::shared_ptr<const Step>;

// What one script may make: every effect is a filter the picture passes through (with a
// frame of its own held for each), every file an open decoder, and every Reverse a pass over
// its whole clip, so a script beyond these is refused by the line that passes them rather
// than left to run out of memory.
constexpr int kMaxEffects = 256;
constexpr int kMaxFiles = 256;
constexpr int kMaxReverses = 8;
// A function taking a list of numbers (SelectEvery's offsets, DeleteFrame's frames) takes
// at most this many.
constexpr int kMaxListed = 16;
// The running of a script is bounded too: its user functions may call each other this deep,
// Import may nest this deep, and it may take this many steps of evaluation in all.
constexpr int kMaxCallDepth = 200;
constexpr int kMaxImportDepth = 16;
constexpr long kMaxWork = 1000000;

struct Step {
    enum class Kind {
        Video,    // DirectShowSource: a file's picture and sound
        Wav,      // WavSource: a file's sound
        Join,     // clip ++ clip ++ ... (AlignedSplice) or clip + clip + ... (UnalignedSplice)
        Effect,   // one of the effects below, applied to inputs[0]
        AudioDub, // the picture of inputs[0] with the sound of inputs[1]
    };
    Kind kind = Kind::Video;
    int line = 0;
    std::string function; // as the table spells it: "Crop", "FadeIn"; "++" or "+" for a join
    std::string path;     // a source's file, made absolute against the script's folder
    std::vector<StepPtr> inputs;
    // An effect's arguments after the clip, by the table's names; those not given hold their
    // default, or are missing when the effect has none.
    std::map<std::string, Value> args;

    Step() = default;
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    // Lets go of the clips it is made of one after the other: a script of many lines makes a
    // chain of steps as long as itself, which a destructor calling the next would follow
    // down the stack.
    ~Step();

    bool Has(const std::string& name) const { return args.count(name) > 0; }
    double Number(const std::string& name, double otherwise = 0) const {
        auto it = args.find(name);
        return it == args.end() ? otherwise : it->second.number;
    }
    std::string Text(const std::string& name, const std::string& otherwise = {}) const {
        auto it = args.find(name);
        return it == args.end() ? otherwise : it->second.text;
    }
};

struct ScriptPlan {
    StepPtr result;
    std::string error; // "line 4: unknown function TemporalSoften"
    bool Ok() const { return error.empty() && result; }
};

// `scriptPath` places relative source paths, and lets a script that reads itself be told.
ScriptPlan PlanScript(const ScriptText& text, const std::string& scriptPath);

// Reads a script's text, refusing one larger than kMaxScriptBytes; `why` tells what failed.
bool ReadScriptFile(const std::string& path, std::string* text, std::string* why);

// Reads the file and plans it; the error names the line at fault, or says why the file could
// not be read.
ScriptPlan PlanScriptFile(const std::string& scriptPath);

// The step and all under it on one line, as the script would call them:
// "Crop(FlipVertical(Video(/x.avi)),8,8,-8,-8)"; arguments beyond those required by name.
std::string DescribeStep(const Step& step);

// Whether a path names an effects script (by its ".avs" ending, in any case).
bool IsEffectsScript(const std::string& path);

} // namespace rb::media::script
