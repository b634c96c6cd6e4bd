// The effects script language as people write it by hand, read and planned: each script's
// plan written out as the calls it makes, or the error with the line at fault.
#include "media/script/ScriptPlan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb::media::script;

namespace {

// Each test gets a fresh temporary folder that SetUp fills with empty media files and helper
// scripts for the cases to name or import. plan() then writes the script under test there as
// main.avs and returns the described plan or the error text. The folder is a member, so it goes
// away with each test.
class ScriptLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        // If the temporary folder could not be made, every later write would fail, so the test
        // stops here first.
        ASSERT_TRUE(m_dir.isValid());
        // The sub folder lets cases check that an imported script finds paths from its own folder.
        // sub/inner.avs names "c.avi", which must plan as Video(sub/c.avi).
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("sub"));
        // The planner only looks for the files; what is in them is the source's business.
        for (const char* name : {"a.avi", "b.avi", "s.wav", "sub/c.avi"})
            write(name, "");
        // lib.avs gives one global and one function that reads it, so a script importing it sees
        // both. With border 4, Framed() plans as AddBorders(Video(a.avi),4,4,4,4).
        write("lib.avs", "global border = 4\n"
                         "function Framed(clip c) { c.AddBorders(border, border, border, border) }\n");
        // inner.avs leaves its clip in last, while ret.avs hands it back with return. The cases
        // "import sets last" and "import returns its clip" use one each.
        write("sub/inner.avs", "DirectShowSource(\"c.avi\").TurnLeft()\n");
        write("sub/ret.avs", "return DirectShowSource(\"c.avi\")\n");
        write("cycle-a.avs", "Import(\"cycle-b.avs\")\n");
        write("cycle-b.avs", "Import(\"cycle-a.avs\")\n");
        // bad.avs fails on its second line, not its first. The importing case can then check that
        // the error gives both the line of the Import and the line inside bad.avs.
        write("bad.avs", "x = 1\ny = TemporalSoften()\n");
        // This builds the chain deep0 to deep20, 21 scripts in all, each importing the next. That
        // is deeper than the 16 levels named in the expected error, so the error comes before the
        // chain's end.
        for (int i = 0; i < 20; ++i)
            write(QString("deep%1.avs").arg(i), QString("Import(\"deep%1.avs\")\n").arg(i + 1).toStdString());
        // deep20.avs closes the chain with a plain line, so the chain has an end of its own.
        write("deep20.avs", "x = 1\n");
    }

    // Writes the text to a file in the folder, replacing earlier contents. An ASSERT_TRUE in a
    // void helper returns only from the helper: a failed open is recorded as a failure, but the
    // caller carries on.
    void write(const QString& name, const std::string& text) {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The size is passed explicitly, so an empty text makes an empty file and every byte goes
        // through as written.
        f.write(text.data(), qint64(text.size()));
    }

    // The plan of a script as main.avs in the folder, its paths relative to the folder; or
    // its error.
    std::string plan(const std::string& text) {
        // Each call overwrites main.avs, so cases in one loop share the folder but never a script.
        // The "import of itself" case depends on this file name.
        write("main.avs", text);
        // The planner is given the file's path, not the text, so Import names are found relative
        // to the folder.
        const ScriptPlan p = PlanScriptFile(m_dir.filePath("main.avs").toStdString());
        // On failure the error text is returned in place of a plan, so one string field in each
        // case can hold either result.
        if (!p.Ok()) return p.error;
        std::string d = DescribeStep(*p.result);
        // Paths in a plan are absolute. Removing the folder with its trailing slash turns, say,
        // "<folder>/sub/c.avi" into "sub/c.avi", whatever the temporary folder is called.
        const std::string folder = m_dir.path().toStdString() + "/";
        // The search restarts from the beginning after each erase, so every occurrence goes,
        // across all the Video and Wav steps of a plan.
        for (size_t at; (at = d.find(folder)) != std::string::npos;)
            d.erase(at, folder.size());
        return d;
    }

    QTemporaryDir m_dir;
};

// This table checks single forms of the language against an exact plan or an exact error. Line
// numbers count from 1 in main.avs. An error raised inside an imported script gives the importing
// line first, then the inner one.
TEST_F(ScriptLanguage, EachFormPlansAsAviSynthMeansIt) {
    // The expected plan for every case that reads a.avi, flips it and crops 8 from each side,
    // whichever way the script says so: bare lines, calls without parentheses, dot chains, or a
    // user function.
    const std::string crop = "Crop(FlipVertical(Video(a.avi)),8,8,-8,-8)";
    // This is 300 nested parentheses around 1, which the "nested too deeply" case expects to be
    // refused rather than evaluated.
    const std::string deepest = std::string(300, '(') + "1" + std::string(300, ')');
    // As the effects window joins many files, and longer than any expression may be.
    std::string joined = "DirectShowSource(\"a.avi\")", joinedPlan = "Join++(Video(a.avi)";
    // 250 clips joined with ++ are expected as one Join++ step with 250 arguments. The 1001-term
    // sum below, by contrast, is expected to fail as nested too deeply.
    for (int i = 1; i < 250; ++i) {
        joined += " ++ DirectShowSource(\"a.avi\")";
        joinedPlan += ",Video(a.avi)";
    }
    joinedPlan += ")";
    // This builds "x = 1" followed by 1000 "+1" terms.
    std::string sum = "x = 1";
    for (int i = 0; i < 1000; ++i)
        sum += "+1";
    // Each case has a name for the trace, the script text, and the expected plan or error.
    // Arithmetic is whole-number where both sides are whole: for instance 7 / 2 plans as 3, and
    // -(10 % 4) as -2.
    const struct {
        const char* form;
        std::string script;
        std::string plan; // an error is matched as the end of the message when it starts with "*"
    } cases[] = {
        // The implicit last.
        {"bare lines", "DirectShowSource(\"a.avi\")\nFlipVertical()\nCrop(8, 8, -8, -8)", crop},
        {"call without parentheses", "DirectShowSource(\"a.avi\")\nFlipVertical\nCrop(8, 8, -8, -8)", crop},
        {"variable as a line", "c = DirectShowSource(\"a.avi\")\nc\nTurnLeft()\nreturn last",
         "TurnLeft(Video(a.avi))"},
        {"last before a clip", "v = DirectShowSource(\"a.avi\")\nw = WavSource(\"s.wav\")\nv\nAudioDub(w)",
         "AudioDub(Video(a.avi),Wav(s.wav))"},
        {"no clip and no last", "x = 1\nFlipVertical()",
         "line 2: FlipVertical is given no clip, and last has none"},
        {"nothing to return", "c = DirectShowSource(\"a.avi\")",
         "the script has no return line, and no line gives last a clip"},
        {"returns a number", "x = 1\nreturn x + 1", "the script returns 2, not a clip"},
        // Dot chains.
        {"dot chain", "DirectShowSource(\"a.avi\").FlipVertical().Crop(8, 8, -8, -8)", crop},
        {"dots without parentheses", "c = DirectShowSource(\"a.avi\")\nreturn c.TurnRight.FlipHorizontal",
         "FlipHorizontal(TurnRight(Video(a.avi)))"},
        {"dot call short of arguments", "DirectShowSource(\"a.avi\").Crop(1, 2)",
         "line 1: Crop needs its argument width (3 of 5 given)"},
        {"dot before nothing", "DirectShowSource(\"a.avi\").", "line 1: a function is expected after \".\""},
        // Comments and joined lines.
        {"comments and joined lines",
         "# head\n/* a\n   b */ DirectShowSource(\"a.avi\") [* x [* nested *] y *]\n"
         "  \\ .FlipVertical() \\\n  .TurnLeft()   # end",
         "TurnLeft(FlipVertical(Video(a.avi)))"},
        {"unclosed block comment", "DirectShowSource(\"a.avi\")\n/* open\nFlipVertical()",
         "line 2: a comment opened with /* is not closed"},
        {"unclosed nested comment", "DirectShowSource(\"a.avi\")\n[* a [* b *]\nFlipVertical()",
         "line 2: a comment opened with [* is not closed"},
        {"line after a joined one", "DirectShowSource(\"a.avi\") \\\n.FlipVertical()\nCrop(1)",
         "line 3: Crop needs its argument top (2 of 5 given)"},
        // Values and operators.
        {"whole arithmetic", "DirectShowSource(\"a.avi\").Crop(7 / 2, 1 + 2 * 3, -(10 % 4), (1 - 3) * -2)",
         "Crop(Video(a.avi),3,7,-2,4)"},
        {"fractional arithmetic", "Blur(DirectShowSource(\"a.avi\"), 1 / 4.0, amountV = 0.5 * 2)",
         "Blur(Video(a.avi),0.25,amountV=1.0)"},
        {"32-bit wrap and the lowest number",
         "DirectShowSource(\"a.avi\").AddBorders(0, 0, 0, -2147483648, color = 2147483647 + 1)",
         "AddBorders(Video(a.avi),0,0,0,-2147483648,color=-2147483648)"},
        {"texts",
         "s = \"Hi\" + \", \" + \"\"\"the \"end\" \"\"\"\nDirectShowSource(\"a.avi\").Subtitle(s, size = 10 "
         "> 3 ? 20.5 : 1)",
         "Subtitle(Video(a.avi),\"Hi, the \"end\" \",size=20.5)"},
        {"logic and comparisons",
         "a = true && !false\nb = 1 == 1.0 && \"ab\" == \"AB\" && 2 <> 3 && 2 >= 2 && !(1 > 2) || false\n"
         "c = \"abc\" < \"abd\" && 3 != 3 || 1 <= 0\nDirectShowSource(\"a.avi\").Crop(a ? 1 : 0, b ? 1 : 0, "
         "c ? 1 : 0, 0)",
         "Crop(Video(a.avi),1,1,0,0)"},
        {"short circuit", "x = false && 1 / 0 == 0\ny = true || Undefined_name\nDirectShowSource(\"a.avi\")",
         "Video(a.avi)"},
        {"clips added and joined",
         "a = DirectShowSource(\"a.avi\")\nb = DirectShowSource(\"b.avi\")\nc = WavSource(\"s.wav\")\nd = "
         "DirectShowSource(\"a.avi\")\n"
         "AudioDub(a + b + d, c ++ WavSource(\"s.wav\"))",
         "AudioDub(Join+(Video(a.avi),Video(b.avi),Video(a.avi)),Join++(Wav(s.wav),Wav(s.wav)))"},
        {"division by zero", "x = 7 % 0", "line 1: division by zero"},
        {"text plus number", "x = \"a\" +\\\n 1", "line 1: \"+\" cannot take a text and a whole number"},
        {"clip plus number", "DirectShowSource(\"a.avi\") ++ 1",
         "line 1: \"++\" cannot take a clip and a whole number"},
        {"condition not true or false", "x = 1 ? 2 : 3",
         "line 1: the condition before \"?\" must be true or false, not 1"},
        {"undefined variable", "\nreturn nothing_here", "line 2: unknown variable nothing_here"},
        {"unclosed string", "DirectShowSource(\"a.avi)\nFlipVertical()",
         "line 1: a string is not closed: the \" at its end is missing"},
        {"unclosed triple string", "DirectShowSource(\"\"\"a.avi\")",
         "line 1: a \"\"\" string is not closed"},
        {"unclosed parenthesis", "c = (1 + 2\nDirectShowSource(\"a.avi\")",
         "line 1: the closing \")\" is missing"},
        {"unclosed call", "\nDirectShowSource(\"a.avi\"", "line 2: the closing \")\" is missing"},
        {"text after an expression", "DirectShowSource(\"a.avi\") Foo", "line 1: unexpected text \"Foo\""},
        {"unknown character", "x = 1 @ 2", "line 1: unexpected character \"@\""},
        {"backslash inside a line", "x = 1 \\ 2",
         "line 1: a \\ joins lines only at the end of a line or at the start of the next"},
        {"number too large", "x = 2147483648", "line 1: number too large"},
        {"nested too deeply", "x = " + deepest, "line 1: the expression is nested too deeply"},
        {"a long join", joined, joinedPlan},
        {"too long a sum", sum, "line 1: the expression is nested too deeply"},
        // Named and optional arguments.
        {"named arguments", "DirectShowSource(file = \"a.avi\").Letterbox(30, 0, x2 = 40)",
         "Letterbox(Video(a.avi),30,0,x2=40)"},
        {"filters' own names",
         "DirectShowSource(\"a.avi\").Trim(last_frame = -10, first_frame = 5).SelectEvery(4, 0, 3)"
         ".AssumeFPS(30000, 1001).BicubicResize(320, 240, c = 0.6, src_top = 8)",
         "BicubicResize(AssumeFPS(SelectEvery(Trim(Video(a.avi),5,-10),4,0,offset2=3),30000.0,"
         "denominator=1001),320,240,c=0.6,src_top=8.0)"},
        {"a clip made from nothing takes no last", "DirectShowSource(\"a.avi\")\nBlankClip(100, 320, 240)",
         "BlankClip(length=100,width=320,height=240)"},
        {"a pattern clip given by a dot", "DirectShowSource(\"a.avi\").BlankClip(color = $FF0000)",
         "BlankClip(Video(a.avi),color=16711680)"},
        {"a list longer than a filter takes",
         "DirectShowSource(\"a.avi\").DeleteFrame(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17)",
         "line 1: DeleteFrame takes at most 17 arguments, 18 are given"},
        {"named out of order",
         "Crop(DirectShowSource(\"a.avi\"), top = 2, left = 1, width = 3, height = 4, align = true)",
         "Crop(Video(a.avi),1,2,3,4,align=true)"},
        {"unknown function", "DirectShowSource(\"a.avi\")\nTemporalSoften(4, 4, 8)",
         "line 2: unknown function TemporalSoften"},
        {"wrong kind", "DirectShowSource(\"a.avi\").Blur(\"much\")",
         "line 1: Blur: amount must be a number, not \"much\""},
        {"fraction for a whole number", "DirectShowSource(\"a.avi\").Crop(0.5, 0, 0, 0)",
         "line 1: Crop: left must be a whole number, not 0.5"},
        {"too many", "DirectShowSource(\"a.avi\").TurnLeft(1)",
         "line 1: TurnLeft takes at most 1 arguments, 2 are given"},
        {"no such name", "DirectShowSource(\"a.avi\").Crop(0, 0, 0, 0, depth = 1)",
         "line 1: Crop has no argument depth"},
        {"named twice", "DirectShowSource(\"a.avi\").Crop(0, 0, 0, 0, left = 1)",
         "line 1: Crop: left is given twice"},
        {"position after a name", "DirectShowSource(\"a.avi\").Crop(left = 0, 0, 0, 0)",
         "line 1: Crop: a value without a name follows a named one"},
        // User functions.
        {"function written after its use",
         "DirectShowSource(\"a.avi\").Later()\nfunction Later(clip c) { c.TurnLeft() }",
         "TurnLeft(Video(a.avi))"},
        {"optional parameters left out",
         "function Frame(clip c, int \"n\", float \"f\", string \"s\", bool \"b\", val v) {\n"
         "  n = Default(n, 8)\n  c = Defined(s) ? c.Subtitle(s) : c\n  return b ? c.Crop(n, n, -n, -n) : "
         "c.Blur(f)\n}\n"
         "DirectShowSource(\"a.avi\").FlipVertical()\nFrame(b = true, v = 0)",
         crop},
        {"optional parameters by position",
         "function Frame(clip c, int \"n\", float \"f\", string \"s\", bool \"b\", val v) {\n"
         "  c = Defined(s) ? c.Subtitle(s) : c\n  b ? c.Crop(n, n, -n, -n) : c.Blur(f)\n}\n"
         "Frame(DirectShowSource(\"a.avi\"), 2, 1, \"x\", false, \"anything\")",
         "Blur(Subtitle(Video(a.avi),\"x\"),1.0)"},
        {"recursion",
         "function Shrink(clip c, int n) {\n  n == 0 ? c : Shrink(c.Crop(1, 1, -1, -1), n - 1)\n}\n"
         "DirectShowSource(\"a.avi\").Shrink(2)",
         "Crop(Crop(Video(a.avi),1,1,-1,-1),1,1,-1,-1)"},
        {"a function's own last",
         "function G(clip c) {\n  c\n  "
         "FlipVertical()\n}\nDirectShowSource(\"a.avi\")\nG(DirectShowSource(\"b.avi\"))",
         "FlipVertical(Video(b.avi))"},
        {"globals inside functions",
         "global g = 5\nfunction F(clip c) { c.Crop(g, g, 0, 0) }\nDirectShowSource(\"a.avi\").F()",
         "Crop(Video(a.avi),5,5,0,0)"},
        {"script variables stay outside",
         "k = 3\nfunction F(clip c) { c.Crop(k, 0, 0, 0) }\nDirectShowSource(\"a.avi\").F()",
         "line 2: unknown variable k"},
        {"calls itself too deeply", "function Loop(int n) { Loop(n + 1) }\nx = Loop(0)",
         "line 1: Loop calls itself too deeply"},
        {"deep expressions in deep calls",
         "function F(int n) { n == 0 ? 0 : 0 + (0 + (0 + (0 + (0 + (0 + (0 + (0 + (0 + (0 + F(n - "
         "1)))))))))) }\n"
         "x = F(190)",
         "line 1: the script is nested too deeply"},
        {"wrong kind to a function", "function H(int n) { n }\nx = H(\"a\")",
         "line 2: H: n must be a whole number, not \"a\""},
        {"argument left out", "function H(clip c, int n) { c }\nDirectShowSource(\"a.avi\").H()",
         "line 2: H needs its argument n (1 of 2 given)"},
        {"unclosed function", "function F(clip c) {\n  c", "line 2: the closing } of function F is missing"},
        {"unknown type", "function F(clip c, number n) { c }", "line 1: unknown type number in function F"},
        // Import.
        {"imported function and global", "Import(\"lib.avs\")\nDirectShowSource(\"a.avi\").Framed()",
         "AddBorders(Video(a.avi),4,4,4,4)"},
        {"import sets last, from its own folder", "Import(\"sub/inner.avs\")", "TurnLeft(Video(sub/c.avi))"},
        {"import returns its clip", "c = Import(\"sub/ret.avs\")\nc.FlipVertical()",
         "FlipVertical(Video(sub/c.avi))"},
        {"import of itself", "\nImport(\"main.avs\")",
         "line 2: Import of a script that is already being read"},
        {"import cycle", "Import(\"cycle-a.avs\")",
         "line 1: in cycle-a.avs, line 1: in cycle-b.avs, line 1: Import of a script that is already being "
         "read"},
        {"imports too deep", "Import(\"deep0.avs\")", "*line 1: imports are nested more than 16 deep"},
        {"error in an imported script", "x = 0\nImport(\"bad.avs\")",
         "line 2: in bad.avs, line 2: unknown function TemporalSoften"},
        {"imports in a loop",
         "function I(int n) {\n  Import(\"lib.avs\")\n  Import(\"lib.avs\")\n  n == 0 ? 0 : I(n - 1)\n}\nx = "
         "I(150)",
         "line 2: a script may import at most 256 scripts"},
        {"missing import", "Import(\"none.avs\")",
         "line 1: Import of none.avs: the script cannot be read: No such file or directory"},
        // Bounds on the work.
        {"too much work", "function Sum(int n) { n == 0 ? 0 : Sum(n - 1) + Sum(n - 1) }\nx = Sum(40)",
         "line 1: the script takes more than 1000000 steps to run"},
        {"text too long", "function D(string s, int n) { n == 0 ? s : D(s + s, n - 1) }\nx = D(\"ab\", 40)",
         "line 1: a text longer than 1 MB"},
        {"effects made in a loop",
         "function R(clip c, int n) { n == 0 ? c : R(c.FlipVertical().TurnLeft(), n - 1) }\n"
         "DirectShowSource(\"a.avi\").R(150)",
         "line 1: a script may apply at most 256 effects"},
    };
    // Every case runs in the same folder, with main.avs rewritten each time. SCOPED_TRACE adds the
    // form's name to any failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const std::string got = plan(c.script);
        // rfind('*', 0) finds only a "*" at position 0. When there is one, only the tail after it
        // must match the end of the error, for messages whose chain of "in deepN.avs" prefixes is
        // too long to write out.
        if (c.plan.rfind('*', 0) == 0) {
            const std::string end = c.plan.substr(1);
            // The size check runs first, so compare is never given a start before the beginning of
            // a shorter result. The whole result is printed on failure.
            EXPECT_TRUE(got.size() >= end.size() &&
                        got.compare(got.size() - end.size(), end.size(), end) == 0)
                << got;
        } else {
            EXPECT_EQ(got, c.plan);
        }
    }
}

// Two complete scripts. The first is written by hand, with a global, a user function with an
// optional parameter, joined lines, a hex colour and a nested comment. The second is in the form
// the effects window saves: CRLF line ends, a few bytes before the first comment, and
// Directshowsource in other letter case.
TEST_F(ScriptLanguage, WholeScriptsAsWritten) {
    const struct {
        const char* name;
        std::string script;
        // In the hand-written case, "Day one" takes no edge, so Default gives frameSize 8 and the
        // plan crops 8. "Day two" passes edge = 4, so its plan crops 4. $FFFFFF appears in the
        // plan as 16777215.
        std::string plan;
    } cases[] = {
        {"by hand",
         "# Holiday, by hand\n"
         "global frameSize = 8\n"
         "\n"
         "function Framed(clip c, string title, int \"edge\") {\n"
         "    edge = Default(edge, frameSize)\n"
         "    c.Crop(edge, edge, -edge, -edge) \\\n"
         "     .AddBorders(edge, edge, edge, edge, color = $FFFFFF)\n"
         "    Subtitle(title, size = 24.0, align = 2)\n"
         "}\n"
         "\n"
         "first  = DirectShowSource(\"a.avi\").Framed(\"Day one\")\n"
         "second = DirectShowSource(\"b.avi\").Framed(\"Day two\", edge = 4)\n"
         "first ++ second\n"
         "FadeIn(10).FadeOut(10)   [* both ends *]\n"
         "AudioDub(WavSource(\"s.wav\"))\n",
         "AudioDub(FadeOut(FadeIn(Join++("
         "Subtitle(AddBorders(Crop(Video(a.avi),8,8,-8,-8),8,8,8,8,color=16777215),\"Day "
         "one\",size=24.0,align=2),"
         "Subtitle(AddBorders(Crop(Video(b.avi),4,4,-4,-4),4,4,4,4,color=16777215),\"Day "
         "two\",size=24.0,align=2)),"
         "10),10),Wav(s.wav))"},
        {"as the effects window writes it",
         "\xEF\xBB\xBF#The files:\r\nFile1 = Directshowsource(\"a.avi\")\r\nFile2 = "
         "Directshowsource(\"b.avi\")\r\n"
         "videoclip = File1 ++ File2\r\n\r\n#The effects:\r\nvideoclip = TurnLeft (videoclip)\r\n"
         "videoclip = FadeIn (videoclip, 10, color=0, fps=24.0)\r\naudio = WavSource(\"s.wav\")\r\n\r\n"
         "#Return the results:\r\nreturn AudioDub(videoclip, audio)\r\n",
         "AudioDub(FadeIn(TurnLeft(Join++(Video(a.avi),Video(b.avi))),10,color=0,fps=24.0),Wav(s.wav))"},
    };
    // Unlike the first test, every expected result here is a full plan, so plan() is compared
    // whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plan(c.script), c.plan);
    }
}

} // namespace
