/*
 * Checks the scenario file format from both sides: ScenarioFileBytes and WriteScenarioFile must
 * produce one exact byte layout, and ScenarioDocument must read values back by element name. Each
 * test writes into a throwaway home from rb::test::TempHome. It then either compares raw bytes or
 * loads the file with ScenarioDocument::load and queries value(), errorCode(), reason() and
 * parseMessage(). The helpers sample and readBack build a known record and rebuild a Scenario
 * through the ScenarioFields member table, so a round trip compares field by field.
 */
#include "core/scenarios/ScenarioFile.h"
#include "QStringPrinter.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace rb;

namespace {

// Starts from the editor's defaults and changes a few fields, including an empty AudioProfile, so
// the expected bytes hold both filled and self-closing elements.
Scenario sample() {
    Scenario s = WindowDefaultScenario();
    s.VideoCodec = "DivX Codec";
    s.VideoResolution = "720x480  - WideScreen 16:9 (DVD)";
    s.VideoBitrate = "1500";
    s.AudioProfile = "";
    return s;
}

// Gives an empty array when the file cannot be opened, so a missing file fails the later byte
// comparison instead of stopping the test.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fills each field through its element name and member pointer. An absent element becomes
// "<missing>", which differs from every value the tests write, so a dropped element shows up as a
// field mismatch. A failed load is reported with the parser message, and the loop still runs.
Scenario readBack(const QString& path) {
    ScenarioDocument doc;
    EXPECT_TRUE(doc.load(path)) << doc.parseMessage().toStdString();
    Scenario s;
    for (const ScenarioField& f : ScenarioFields())
        s.*(f.member) = doc.value(f.element).value_or("<missing>");
    return s;
}

} // namespace

// Pins the written layout byte for byte: the XML declaration, CRLF line ends, tab indentation,
// elements in field order, an empty value as a self-closing tag and a blank line at the end.
TEST(ScenarioFile, ExactBytes) {
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                                "<XML_DIZ_INFO>\r\n"
                                "\t<MASTER_PAD_VERSION_INFO>\r\n"
                                "\t\t<Prefix>[file_name].[convert_extension]</Prefix>\r\n"
                                "\t\t<ConvertTo>AVI - Audio-Video Interleave</ConvertTo>\r\n"
                                "\t\t<VideoCodec>DivX Codec</VideoCodec>\r\n"
                                "\t\t<VideoResolution>720x480  - WideScreen 16:9 (DVD)</VideoResolution>\r\n"
                                "\t\t<ManualRes>1</ManualRes>\r\n"
                                "\t\t<ManualResX>-1</ManualResX>\r\n"
                                "\t\t<ManualResY>-1</ManualResY>\r\n"
                                "\t\t<VideoRate>As Default</VideoRate>\r\n"
                                "\t\t<VideoAspect>As Default</VideoAspect>\r\n"
                                "\t\t<VideoFPS>As Default</VideoFPS>\r\n"
                                "\t\t<VideoBitrate>1500</VideoBitrate>\r\n"
                                "\t\t<VideoMinRate>-1</VideoMinRate>\r\n"
                                "\t\t<VideoMaxRate>-1</VideoMaxRate>\r\n"
                                "\t\t<VideoBufferSize>-1</VideoBufferSize>\r\n"
                                "\t\t<VideoQMin>-1</VideoQMin>\r\n"
                                "\t\t<VideoQMax>-1</VideoQMax>\r\n"
                                "\t\t<VideoFPSx>-1</VideoFPSx>\r\n"
                                "\t\t<AudioCodec>As Default</AudioCodec>\r\n"
                                "\t\t<AudioRate>As Default</AudioRate>\r\n"
                                "\t\t<AudioBitrate>-1</AudioBitrate>\r\n"
                                "\t\t<AudioSample>As Default</AudioSample>\r\n"
                                "\t\t<txtAudioSample>-1</txtAudioSample>\r\n"
                                "\t\t<AudioChannels>As Default</AudioChannels>\r\n"
                                "\t\t<AudioProfile />\r\n"
                                "\t</MASTER_PAD_VERSION_INFO>\r\n"
                                "</XML_DIZ_INFO>\r\n"
                                "\r\n";
    // Comparing std::string copies makes GoogleTest print both texts on a mismatch.
    EXPECT_EQ(ScenarioFileBytes(sample()).toStdString(), expected.toStdString());

    // The file on disk must equal the in-memory bytes, so WriteScenarioFile adds and changes
    // nothing.
    rb::test::TempHome home;
    const QString path = home.file("s.xml");
    ASSERT_TRUE(WriteScenarioFile(path, sample()));
    EXPECT_EQ(readAll(path), expected);
}

// Writes a record whose fields all differ, then requires every one back unchanged and the markup
// characters escaped as entities in the file.
TEST(ScenarioFile, RoundTripKeepsEveryValueAndMarkup) {
    rb::test::TempHome home;
    // Every field distinct, and texts a pasted number box can bring: markup, blanks, a line break.
    Scenario s;
    // Values run 7x, 14x, 21x and so on, so a value read from the wrong element breaks the
    // equality below.
    int i = 0;
    for (const ScenarioField& f : ScenarioFields())
        s.*(f.member) = QString::number(++i * 7) + "x";
    // Holds every character the writer must escape, plus a ready-made entity and a CDATA end
    // marker, all of which must come back literally.
    s.VideoBitrate = "a&b<c>d &amp; ]]>";
    // Leading, trailing and blank-only values must survive, so neither the writer nor the reader
    // may trim.
    s.VideoQMin = "  12  ";
    s.VideoQMax = " ";
    // XML readers turn CRLF into LF, so this value only comes back equal if the carriage return is
    // written in escaped form.
    s.VideoFPSx = "1\r\n2\n3";
    // An empty value becomes a self-closing element, which the last check confirms.
    s.AudioBitrate = "";
    // Non-ASCII text checks that the UTF-8 writing and reading agree.
    s.txtAudioSample = QString::fromUtf8("44100 \xc3\xa9\xe2\x82\xac");
    const QString path = home.file("s.xml");
    ASSERT_TRUE(WriteScenarioFile(path, s));
    EXPECT_EQ(readBack(path), s);
    // The literal "&amp;" is escaped once more into "&amp;amp;", and > is escaped as well as & and
    // <.
    EXPECT_TRUE(readAll(path).contains("<VideoBitrate>a&amp;b&lt;c&gt;d &amp;amp; ]]&gt;</VideoBitrate>"));
    EXPECT_TRUE(readAll(path).contains("<AudioBitrate />"));
}

// The file has no declaration and no line breaks; value() still finds elements by name under
// MASTER_PAD_VERSION_INFO.
TEST(ScenarioFile, ReadingByElementPath) {
    rb::test::TempHome home;
    const QString path = home.file("s.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Order plays no part, other elements are ignored, the first of two wins, nested text counts.
    f.write("<XML_DIZ_INFO><Other><VideoCodec>No</VideoCodec></Other>"
            "<MASTER_PAD_VERSION_INFO><Unknown>1</Unknown><VideoCodec>Snow</VideoCodec>"
            "<Prefix>a<b>c</b>d</Prefix><VideoCodec>Later</VideoCodec><Empty/></MASTER_PAD_VERSION_INFO>"
            "</XML_DIZ_INFO>");
    f.close();
    ScenarioDocument doc;
    ASSERT_TRUE(doc.load(path));
    // Snow, not No from the element under Other, and not Later from the second VideoCodec.
    EXPECT_EQ(doc.value("VideoCodec"), QString("Snow"));
    // The text of nested children is joined in document order: a, then c from <b>, then d gives
    // acd.
    EXPECT_EQ(doc.value("Prefix"), QString("acd"));
    // A present but empty element gives an empty string, which differs from the absent AudioCodec
    // below, which gives no value at all.
    EXPECT_EQ(doc.value("Empty"), QString(""));
    EXPECT_FALSE(doc.value("AudioCodec").has_value());
}

// Every bad file must fail to load, set the expected code and a non-empty reason, and leave the
// document without values.
TEST(ScenarioFile, BadFilesGiveCodeAndReason) {
    rb::test::TempHome home;
    const QByteArray good = ScenarioFileBytes(sample());
    // The code depends on the kind of damage: the four cases with no usable document expect 16,
    // while the cut-off and mismatched ones expect 14.
    const struct {
        const char* name;
        QByteArray bytes;
        int code;
    } cases[] = {
        {"empty", QByteArray(), 16},
        {"blank lines", "\r\n\r\n", 16},
        {"not xml", "Prefix=[file_name]\r\n", 16},
        {"binary", QByteArray("\x00\x01\x02<\xff\xfe", 6), 16},
        {"truncated", good.left(good.size() / 2), 14},
        {"mismatched", "<XML_DIZ_INFO><MASTER_PAD_VERSION_INFO></XML_DIZ_INFO>", 14},
    };
    for (const auto& c : cases) {
        const QString path = home.file(QString(c.name) + ".xml");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        ScenarioDocument doc;
        EXPECT_FALSE(doc.load(path)) << c.name;
        EXPECT_EQ(doc.errorCode(), c.code) << c.name;
        EXPECT_FALSE(doc.reason().isEmpty()) << c.name;
        // parseMessage is the code as decimal text, a CRLF, then the reason.
        EXPECT_EQ(doc.parseMessage(), QString::number(c.code) + "\r\n" + doc.reason()) << c.name;
        EXPECT_FALSE(doc.value("Prefix").has_value());
    }
    // A path that does not exist fails before any parsing, with code 1 and a fixed reason.
    ScenarioDocument missing;
    EXPECT_FALSE(missing.load(home.file("nothing.xml")));
    EXPECT_EQ(missing.parseMessage().toStdString(), "1\r\nFile was not found");
}

// Two checks: a very deep element tree loads with the right text, and special files fail at once
// with a read error.
TEST(ScenarioFile, DeepNestingAndPipesAreReadWithoutHarm) {
    rb::test::TempHome home;
    // Far deeper than any stack holds when the text is gathered by recursion.
    const int depth = 150000;
    QByteArray deep = "<?xml version=\"1.0\"?><XML_DIZ_INFO><MASTER_PAD_VERSION_INFO><Prefix>";
    // Wraps the single x in 150000 nested <a> elements, so Prefix's text must be gathered through
    // every level and still equal x.
    deep += QByteArray("<a>").repeated(depth) + "x" + QByteArray("</a>").repeated(depth);
    deep += "</Prefix><VideoCodec>DivX Codec</VideoCodec></MASTER_PAD_VERSION_INFO></XML_DIZ_INFO>";
    const QString deepPath = home.file("deep.xml");
    QFile f(deepPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(deep);
    f.close();
    ScenarioDocument doc;
    ASSERT_TRUE(doc.load(deepPath)) << doc.parseMessage().toStdString();
    EXPECT_EQ(doc.value("Prefix"), QString("x"));
    EXPECT_EQ(doc.value("VideoCodec"), QString("DivX Codec"));

    // A pipe, and a link to one, are refused at once instead of waiting for a writer.
    const QString pipe = home.file("pipe");
    // mkfifo returns 0 on success. The pipe, a symbolic link to it and a directory named like a
    // scenario file are then each loaded below.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(pipe, home.file("link.xml")));
    ASSERT_TRUE(QDir().mkdir(home.file("folder.xml")));
    for (const char* name : {"pipe", "link.xml", "folder.xml"}) {
        ScenarioDocument d;
        EXPECT_FALSE(d.load(home.file(name))) << name;
        // All three give code 2 with the same fixed reason, never a parse error.
        EXPECT_EQ(d.parseMessage(), "2\r\nError reading from file/stream") << name;
    }
}

// The same record saved twice must decode to the same values.
TEST(ScenarioFile, OtherEncodingsAreRead) {
    rb::test::TempHome home;
    // UTF-16 with a byte order mark, and Latin-1 announced in the declaration.
    const QString text = QString::fromUtf8(ScenarioFileBytes(sample()))
                             .replace("DivX Codec", QString::fromUtf8("Div\xc3\xa9"));
    // Writes the FF FE mark, then each UTF-16 code unit low byte first, which is little-endian
    // order.
    QByteArray utf16("\xff\xfe", 2);
    for (const QChar c : text) {
        utf16 += char(c.unicode() & 0xff);
        utf16 += char(c.unicode() >> 8);
    }
    QByteArray latin1 = text.toLatin1();
    // Only the declared encoding changes, so the reader must follow the declaration rather than
    // assume UTF-8.
    latin1.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
    for (const QByteArray& bytes : {utf16, latin1}) {
        const QString path = home.file("enc.xml");
        QFile f(path);
        // Truncate is needed because both encodings reuse one path and the earlier UTF-16 file is
        // longer.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ScenarioDocument doc;
        ASSERT_TRUE(doc.load(path)) << doc.parseMessage().toStdString();
        EXPECT_EQ(doc.value("VideoCodec"), QString::fromUtf8("Div\xc3\xa9"));
        // A plain ASCII field confirms that the rest of the file decoded too.
        EXPECT_EQ(doc.value("VideoResolution"), QString("720x480  - WideScreen 16:9 (DVD)"));
    }
}
