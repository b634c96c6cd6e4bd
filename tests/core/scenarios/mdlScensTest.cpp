/*
 * Tests the scenario store: names as files in the scenario folder, listing, saving with and
 * without a question, loading into a ScenarioModel, comparing with the file, erasing and repair.
 * ScensFixture gives each test a temporary home with an empty scenario folder and installs a
 * ScriptedPrompt whose queued answers reply to questions and whose asked list records them.
 * Loading puts a file value into the model only when it is a valid item. IsScenChanged rereads the
 * file, so tests may change it after loading. CheckScens restores a missing or unreadable default
 * from the shipped data or the built-in recipe.
 */
#include "core/scenarios/mdlScens.h"
#include "QStringPrinter.h"
#include "core/files/FileHelpers.h"
#include "core/scenarios/ScenarioFile.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/settings/AppPaths.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace rb;

namespace {

// A private data folder with an empty scenario folder and a scripted prompt.
struct ScensFixture : ::testing::Test {
    rb::test::TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    void SetUp() override {
        MakeFolder(ScensFolder());
        // Questions from the functions under test go to this prompt, whose asked list the tests
        // inspect.
        SetPromptService(prompt);
    }
    // Clearing the service keeps one test's prompt and its queued answers from reaching the next
    // test.
    void TearDown() override { SetPromptService(nullptr); }
    // Writes bytes under a scenario name without going through the writer, for empty, cut or
    // hand-edited files.
    void writeRaw(const QString& name, const QByteArray& bytes) {
        QFile f(ScenFilePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Lists every file below home, hidden ones included, as paths relative to it, so a test can
    // see whether anything appeared anywhere.
    QStringList filesUnderHome() const {
        QStringList out;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(home.path().size());
        return out;
    }
};

// Builds the run of spaces that pads prompt texts; blanks(43) gives 43 spaces.
QString blanks(int n) {
    return QString(n, ' ');
}

} // namespace

// Names starting with "A " come first, then the rest in case-insensitive order: (x), 3GP, alpha,
// Audio MP3, b.c.d, Video, zeta.
TEST_F(ScensFixture, ListingIsSortedWithTheANamesFirst) {
    for (const char* n :
         {"zeta", "Audio MP3", "A General", "3GP", "b.c.d", "A Phone", "alpha", "(x)", "Video"})
        ASSERT_TRUE(SaveScenAs(WindowDefaultScenario(), n));
    writeRaw("upper", "");
    QFile::rename(ScenFilePath("upper"), ScensFolder() + "Upper.XML"); // not "*.xml": not a scenario
    writeRaw("noext", "");
    // A file with no extension is not a scenario, even when it is named A General.
    QFile::rename(ScenFilePath("noext"), ScensFolder() + "A General");
    // A folder named like a scenario file is not listed either.
    QDir().mkdir(ScensFolder() + "folder.xml");
    EXPECT_EQ(ListScens(), QStringList({"A General", "A Phone", "(x)", "3GP", "alpha", "Audio MP3", "b.c.d",
                                        "Video", "zeta"}));
    EXPECT_TRUE(ScenExists("b.c.d"));
    // ScenExists needs the exact name and case: no other case, no prefix, and Upper.XML does not
    // count as Upper.
    EXPECT_FALSE(ScenExists("B.c.d"));
    EXPECT_FALSE(ScenExists("b.c"));
    EXPECT_FALSE(ScenExists("Upper"));
    // With the folder gone the listing is empty, not an error.
    QDir(ScensFolder()).removeRecursively();
    EXPECT_TRUE(ListScens().isEmpty());
}

// Saves a model with a value in every kind of field, checks the file's bytes against the writer,
// and loads it back by name and by path.
TEST_F(ScensFixture, WrittenAndLoadedBackGivesTheSameValues) {
    ScenarioModel a;
    a.setListItem("Prefix", "[123].[source_extension].[convert_extension]");
    a.setListItem("ConvertTo", "MP4 - MPEG4 Container");
    a.setListItem("VideoCodec", "MPEG-4 Simple Profile");
    a.setListItem("VideoResolution", "480x272 - WideScreen 16:9 (iPhone/PSP 3.3)");
    a.setManualRes(false);
    a.setListItem("VideoRate", "Avg/Max 600/1200 kbps (480x360 Mobile)");
    a.setNumberText("VideoBitrate", "650");
    a.setListItem("VideoAspect", "16:9");
    a.setListItem("VideoFPS", "Manual");
    a.setNumberText("VideoFPSx", "");
    a.setListItem("AudioCodec", "MP4-AAC");
    a.setListItem("AudioProfile", "AAC_MAIN");
    a.setListItem("AudioRate", "160 kbps");
    a.setListItem("AudioSample", "24 KHz (PSP)");
    // Markup in a number field is stored escaped and comes back unescaped from GetScenValue.
    a.setNumberText("txtAudioSample", "a&b<c>");
    a.setListItem("AudioChannels", "Mono");
    ASSERT_TRUE(SaveScenAs(a.current(), "Round trip"));

    QFile f(ScenFilePath("Round trip"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ScenarioFileBytes(a.current()));

    ScenarioModel b;
    QString message;
    ASSERT_TRUE(LoadScen(b, "Round trip", &message));
    EXPECT_EQ(b.current(), a.current());
    EXPECT_TRUE(b.audioProfileEnabled());
    EXPECT_FALSE(IsScenChanged(b, "Round trip"));
    ScenarioModel byPath;
    ASSERT_TRUE(LoadScenFile(byPath, ScenFilePath("Round trip")));
    EXPECT_EQ(byPath.current(), a.current());
    EXPECT_EQ(GetScenValue("txtAudioSample", "Round trip"), "a&b<c>");
    EXPECT_EQ(GetScenValue("VideoFPSx", "Round trip"), "");
    // An unknown element gives an empty string, like the empty VideoFPSx above.
    EXPECT_EQ(GetScenValue("NoSuchElement", "Round trip"), "");
    // A successful save and load ask nothing.
    EXPECT_TRUE(prompt->asked.isEmpty());

    // Selecting it in the editor's list shows the presets instead of the stored numbers.
    ScenarioModel c;
    // SelectScen runs the rate and sample presets after loading, so VideoBitrate shows the preset
    // 600 instead of the stored 650, and the model then differs from the file.
    ASSERT_TRUE(SelectScen(c, "Round trip"));
    EXPECT_EQ(c.value("VideoBitrate"), "600");
    EXPECT_EQ(c.value("txtAudioSample"), "24000");
    EXPECT_TRUE(IsScenChanged(c, "Round trip"));
}

// Stored list values that are not exact items, such as snow, Stereo with a trailing blank or an
// empty ConvertTo, are skipped: the model keeps its earlier selection and the load still succeeds.
TEST_F(ScensFixture, AnItemOneLetterOffKeepsThePreviousSelection) {
    Scenario s = WindowDefaultScenario();
    s.VideoCodec = "Snow";
    s.AudioChannels = "Stereo";
    QByteArray bytes = ScenarioFileBytes(s);
    bytes.replace("<VideoCodec>Snow</VideoCodec>", "<VideoCodec>snow</VideoCodec>");
    bytes.replace("<AudioChannels>Stereo</AudioChannels>", "<AudioChannels>Stereo </AudioChannels>");
    bytes.replace("<ConvertTo>AVI - Audio-Video Interleave</ConvertTo>", "<ConvertTo />");
    writeRaw("Off", bytes);

    ScenarioModel m;
    m.setListItem("ConvertTo", "MOV - Apple Quicktime Movie");
    m.setListItem("VideoCodec", "DivX Codec");
    m.setListItem("AudioChannels", "Mono");
    ASSERT_TRUE(LoadScen(m, "Off"));
    EXPECT_EQ(m.value("ConvertTo"), "MOV - Apple Quicktime Movie");
    EXPECT_EQ(m.value("VideoCodec"), "DivX Codec");
    EXPECT_EQ(m.value("AudioChannels"), "Mono");
    EXPECT_TRUE(IsScenChanged(m, "Off"));
    // The next save writes the previous items.
    ASSERT_TRUE(SaveScenAs(m.current(), "Off"));
    EXPECT_EQ(GetScenValue("VideoCodec", "Off"), "DivX Codec");
}

TEST_F(ScensFixture, AMissingElementKeepsTheFieldAndCountsAsAChange) {
    Scenario s = WindowDefaultScenario();
    s.AudioCodec = "MP4-AAC";
    s.AudioProfile = "AAC_LOW";
    s.VideoCodec = "Snow";
    QByteArray bytes = ScenarioFileBytes(s);
    // Removes the whole line, indentation and CRLF included, so the element is absent rather than
    // empty.
    bytes.replace("\t\t<AudioProfile>AAC_LOW</AudioProfile>\r\n", "");
    writeRaw("NoProfile", bytes);

    ScenarioModel m;
    m.setListItem("AudioCodec", "MP4-AAC");
    m.setListItem("AudioProfile", "AAC_MAIN");
    ASSERT_TRUE(LoadScen(m, "NoProfile"));
    EXPECT_EQ(m.value("AudioProfile"), "AAC_MAIN");
    EXPECT_EQ(m.value("VideoCodec"), "Snow");
    EXPECT_TRUE(IsScenChanged(m, "NoProfile"));

    // ManualRes is a number in the file: a missing or non-numeric one always differs.
    Scenario t = WindowDefaultScenario();
    // ManualRes is read as a number, so the blanks still give 1, which equals the model.
    writeRaw("Check", ScenarioFileBytes(t).replace("<ManualRes>1</ManualRes>", "<ManualRes> 1 </ManualRes>"));
    ScenarioModel n;
    ASSERT_TRUE(LoadScen(n, "Check"));
    EXPECT_FALSE(IsScenChanged(n, "Check"));
    // The file changes after loading and IsScenChanged rereads it; on is not a number, so it
    // differs.
    writeRaw("Check", ScenarioFileBytes(t).replace("<ManualRes>1</ManualRes>", "<ManualRes>on</ManualRes>"));
    EXPECT_TRUE(IsScenChanged(n, "Check"));
    // Blanks around a value are not a change, on either side.
    n.setNumberText("VideoBitrate", " -1 ");
    writeRaw("Check",
             ScenarioFileBytes(t).replace("<VideoQMin>-1</VideoQMin>", "<VideoQMin>-1  </VideoQMin>"));
    EXPECT_FALSE(IsScenChanged(n, "Check"));
    EXPECT_TRUE(prompt->asked.isEmpty());
}

// Each failing load shows one prompt starting with the code, a CRLF and the reason, and leaves
// every field as it was.
TEST_F(ScensFixture, UnreadableFilesShowTheParserMessageAndKeepTheFields) {
    writeRaw("Empty", "");
    // The first 200 bytes cut the file before its closing tags, so it does not parse.
    writeRaw("Broken", ScenarioFileBytes(WindowDefaultScenario()).left(200));
    ScenarioModel m;
    m.setListItem("VideoCodec", "Snow");
    const Scenario before = m.current();
    for (const char* name : {"Missing", "Empty", "Broken"}) {
        prompt->asked.clear();
        EXPECT_FALSE(LoadScen(m, name)) << name;
        ASSERT_EQ(prompt->asked.size(), 1) << name;
        EXPECT_TRUE(prompt->asked[0].contains(QRegularExpression("^\\d+\\r\\n\\S"))) << name;
        EXPECT_EQ(m.current(), before) << name;
        // Comparing with an unreadable file counts as a change and shows the error again, raising
        // the count to two.
        EXPECT_TRUE(IsScenChanged(m, name)) << name;
        EXPECT_EQ(prompt->asked.size(), 2) << name;
    }
    QString message;
    // A message pointer receives the parser text, here code 1 for a file that is not there.
    EXPECT_FALSE(LoadScen(m, "Missing", &message));
    EXPECT_EQ(message, "1\r\nFile was not found");
    // A missing file reads as an empty value.
    EXPECT_EQ(GetScenValue("Prefix", "Missing", &message), "");
}

// The name is the file name, dots included; names that would leave the folder or cannot be file
// names are refused.
TEST_F(ScensFixture, NamesAreFileNames) {
    const Scenario s = WindowDefaultScenario();
    ASSERT_TRUE(SaveScenAs(s, "My.Phone.v2"));
    EXPECT_TRUE(ListScens().contains("My.Phone.v2"));
    EXPECT_TRUE(ScenExists("My.Phone.v2"));

    const QStringList before = filesUnderHome();
    // A parent step, a slash, an absolute path, an empty name, 300 characters and an embedded NUL
    // are each refused, and none counts as existing.
    for (const QString& bad : {QString("../escape"), QString("a/b"), QString("/tmp/x"), QString(""),
                               QString(300, 'n'), QString("nul") + QChar(0)}) {
        EXPECT_FALSE(SaveScenAs(s, bad)) << bad.left(20).toStdString();
        EXPECT_FALSE(ScenExists(bad));
    }
    // Comparing every file under home proves nothing was written anywhere, not only in the
    // scenario folder.
    EXPECT_EQ(filesUnderHome(), before);
    // Erasing such a name deletes nothing either.
    QFile outside(home.file("data/escape.xml"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    prompt->push(PromptAnswer::Yes);
    // The erase reports success for the refused name, yet the file stays.
    EXPECT_TRUE(EraseScen("../escape"));
    EXPECT_TRUE(outside.exists());
}

// SaveScen asks first, writes only on Yes and returns the answer; EraseScen also asks, but refuses
// the default scenario with a notice instead.
TEST_F(ScensFixture, SaveAskingAndErasing) {
    const Scenario s = WindowDefaultScenario();
    prompt->push(PromptAnswer::Cancel);
    EXPECT_EQ(SaveScen(s, "Mine"), PromptAnswer::Cancel);
    prompt->push(PromptAnswer::No);
    EXPECT_EQ(SaveScen(s, "Mine"), PromptAnswer::No);
    EXPECT_FALSE(ScenExists("Mine"));
    prompt->push(PromptAnswer::Yes);
    EXPECT_EQ(SaveScen(s, "Mine"), PromptAnswer::Yes);
    EXPECT_TRUE(ScenExists("Mine"));
    // The question ends in 43 spaces.
    EXPECT_EQ(prompt->asked[0], "Save current values to the 'Mine' scenario?" + blanks(43));

    ASSERT_TRUE(SaveScenAs(s, "A General"));
    prompt->asked.clear();
    // The notice for A General is padded with 11 spaces, no question is asked, and the file stays.
    EXPECT_FALSE(EraseScen("A General"));
    EXPECT_EQ(prompt->asked, QStringList{"Cannot erase default scenario." + blanks(11)});
    EXPECT_TRUE(ScenExists("A General"));

    prompt->push(PromptAnswer::No);
    EXPECT_FALSE(EraseScen("Mine"));
    EXPECT_TRUE(ScenExists("Mine"));
    prompt->push(PromptAnswer::Yes);
    EXPECT_TRUE(EraseScen("Mine"));
    EXPECT_FALSE(ScenExists("Mine"));
    EXPECT_EQ(prompt->asked.last(), "Erase the 'Mine' converting scenario?" + blanks(43));
    prompt->push(PromptAnswer::Yes);
    EXPECT_TRUE(EraseScen("Mine")); // already gone: silent
    // Other built-in names are protected by the editor, not by erasing.
    ASSERT_TRUE(SaveScenAs(s, "A Phone"));
    prompt->push(PromptAnswer::Yes);
    EXPECT_TRUE(EraseScen("A Phone"));
}

// Built-in names are A followed by a space and any text, plus the listed Video names; matching is
// case-sensitive and exact, so a leading blank, a missing space or another Video format fails.
TEST(Scens, BuiltInNames) {
    for (const char* n : {"A General", "A Phone", "A ", "Video AVI - Audio Video Interleave (DIVX)",
                          "Video MPEG - Moving Picture Experts Group"})
        EXPECT_TRUE(IsBuiltInScen(n)) << n;
    for (const char* n : {"A", "AGeneral", "a General", "Audio MP3 - MPEG-1 Audio Layer 3",
                          "Video WMV - Windows Media Video", " A General"})
        EXPECT_FALSE(IsBuiltInScen(n)) << n;
}

// The first check creates the folder and copies the shipped A General byte for byte, and installs
// nothing else.
TEST(Scens, CheckScensBringsBackTheDefault) {
    rb::test::TempHome home;
    EXPECT_FALSE(FolderExists(ScensFolder()));
    CheckScens();
    QFile shipped(QStringLiteral(REELBATCH_TEST_SOURCE_DATA) + "/Scens/A General.xml");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QFile restored(ScenFilePath("A General"));
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), shipped.readAll());
    EXPECT_EQ(ListScens(), QStringList{"A General"});

    // Without a shipped copy the built-in recipe is written; an existing file is left alone.
    SetShippedDataDir(home.file("nowhere"));
    QFile::remove(ScenFilePath("A General"));
    CheckScens();
    EXPECT_EQ(GetScenValue("ConvertTo", "A General"), "AVI - Audio-Video Interleave");
    // A valid file already under the name is left exactly as written.
    ASSERT_TRUE(SaveScenAs(WindowDefaultScenario(), "A General"));
    const QByteArray mine = ScenarioFileBytes(WindowDefaultScenario());
    CheckScens();
    QFile kept(ScenFilePath("A General"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), mine);
}

// A shipped name is replaced with its shipped copy only when its file is present but empty or cut
// off.
TEST(Scens, CheckScensRepairsShippedScenariosLeftEmptyOrBroken) {
    rb::test::TempHome home;
    // Setting the shipped folder here keeps the result independent of tests that pointed it
    // elsewhere.
    SetShippedDataDir(REELBATCH_TEST_SOURCE_DATA);
    const QString shippedScens = QStringLiteral(REELBATCH_TEST_SOURCE_DATA) + "/Scens/";
    auto shipped = [&](const QString& name) {
        QFile f(shippedScens + name + ".xml");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    auto stored = [](const QString& name) {
        QFile f(ScenFilePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    auto put = [](const QString& name, const QByteArray& bytes) {
        QFile f(ScenFilePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    MakeFolder(ScensFolder());
    // A start on a full disk left these behind.
    put("A General", "");
    put("Audio MP3 - 192 kbps", shipped("Audio MP3 - 192 kbps").left(100));
    // The user's own change to a shipped scenario is a well-formed file and stays.
    Scenario mine = WindowDefaultScenario();
    mine.ConvertTo = "WAV - Waveform Audio Format";
    ASSERT_TRUE(SaveScenAs(mine, "Video 3GP - Mobile Phones"));
    // Neither is a removed shipped scenario brought back, nor a scenario of the user's touched.
    put("Mine", "broken");
    CheckScens();
    EXPECT_EQ(stored("A General"), shipped("A General"));
    EXPECT_EQ(stored("Audio MP3 - 192 kbps"), shipped("Audio MP3 - 192 kbps"));
    EXPECT_EQ(stored("Video 3GP - Mobile Phones"), ScenarioFileBytes(mine));
    EXPECT_EQ(stored("Mine"), "broken");
    // Only the four files written here are listed, so CheckScens added no other shipped scenario.
    EXPECT_EQ(ListScens(),
              QStringList({"A General", "Audio MP3 - 192 kbps", "Mine", "Video 3GP - Mobile Phones"}));
}
