// How each command reads its options where a line is odd: unknown options, a value left out or
// given as "--opt=value", repeated options, values that begin with "-", "--" and what follows it,
// and which fault is told when a line has several (the first on the line).
#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace rb;

namespace {

// One command line to run, the exit status it must give, and how the stream it prints must begin.
struct Case {
    QStringList args;
    int code;
    QString starts; // how the errors begin (the help, for status 0)
};

// Runs each case as its own process. The output is checked on standard output for status 0 and on
// standard error otherwise, and only its beginning is compared, so bad() pins the error line and
// the start of the usage.
void expectAll(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->args.join(' ').toStdString());
        QString out, err;
        EXPECT_EQ(test::RunProgram(RB_CLI, c->args, &out, &err), c->code);
        const QString& told = c->code == 0 ? out : err;
        EXPECT_TRUE(told.startsWith(c->starts)) << told.toStdString();
    }
}

// The beginning of the error for an unknown scenario; the cases append the quoted name.
const QString kNoSuch = QStringLiteral("No converting scenario named ");

// Builds the error-and-usage text. For example, bad("join", "--name") gives "reelbatch-cli join:
// bad argument '--name'\nUsage: reelbatch-cli join".
QString bad(const char* cmd, const QString& arg) {
    return QStringLiteral("reelbatch-cli %1: bad argument '%2'\nUsage: reelbatch-cli %1").arg(cmd, arg);
}

} // namespace

// A case that expects kNoSuch shows that the whole line was read and only the scenario lookup
// failed. Some cases show values checked where they stand: --jobs 0 or abc, and a burn --jobs 65
// after a valid 2, fail at once, ahead of a later --bogus. Other faults wait for the whole line: a
// bad --overwrite gives only the usage, and loses to a later --bogus on burn. An option's value is
// the next argument even when it is "--" or starts with a dash. "--title --" therefore leaves
// --help in an option's place, giving status 0. After a real "--", --help and -h are files.
TEST(CliOptions, ConvertJoinSplitAndBurnReadTheLineAsBefore) {
    test::TempHome home;
    const QString to = home.file("out");
    // In the time cases, the message names the time given later on the line, in either order. In
    // the two split cases after "--", one file reaches the scenario error, while two files
    // ("--row" and "1") give the plain usage.
    const Case cases[] = {
        // Unknown options, "=" forms and values left out name the argument at fault.
        {{"convert", "--scenario", "A General", "--bogus", "a.avi"}, 2, bad("convert", "--bogus")},
        {{"convert", "--scenario=A General", "a.avi"}, 2, bad("convert", "--scenario=A General")},
        {{"convert", "--scenario", "A General", "a.avi", "--to"}, 2, bad("convert", "--to")},
        {{"convert", "--scenario", "A General", "a.avi", "--title"}, 2, bad("convert", "--title")},
        {{"convert", "--version"}, 2, bad("convert", "--version")},
        {{"convert", "--scenario", "A General", "--h", "a.avi"}, 2, bad("convert", "--h")},
        {{"join", "--scenario", "A General", "--to", to, "--bogus"}, 2, bad("join", "--bogus")},
        {{"join", "--scenario", "A General", "--to", to, "a.avi", "--name"}, 2, bad("join", "--name")},
        {{"split", "--parts", "2", "--scenario", "A General", "a.avi", "--row"}, 2, bad("split", "--row")},
        {{"split", "--parts=2", "--scenario", "A General", "a.avi"}, 2, bad("split", "--parts=2")},
        {{"burn", "--yes=1", "a.wav"}, 2, bad("burn", "--yes=1")},
        {{"burn", "a.wav", "--speed"}, 2, bad("burn", "--speed")},
        // --jobs is checked where it stands.
        {{"convert", "--scenario", "A General", "--jobs", "0", "a.avi"}, 2, bad("convert", "--jobs")},
        {{"join", "--scenario", "A General", "--to", to, "--jobs", "abc", "a", "b"},
         2,
         bad("join", "--jobs")},
        {{"split", "--parts", "2", "--scenario", "A General", "a.avi", "--jobs"}, 2, bad("split", "--jobs")},
        {{"burn", "--jobs", "2", "--jobs", "65", "a.wav"}, 2, bad("burn", "--jobs")},
        {{"convert", "--jobs", "0", "--bogus", "a.avi"}, 2, bad("convert", "--jobs")},
        {{"convert", "--bogus", "--jobs", "0", "a.avi"}, 2, bad("convert", "--bogus")},
        // A bad --overwrite is a plain usage error, after the whole line was read.
        {{"convert", "--scenario", "A General", "--overwrite", "maybe", "a.avi"},
         2,
         "Usage: reelbatch-cli convert"},
        {{"join", "--scenario", "A General", "--to", to, "--overwrite", "sometimes", "a", "b"},
         2,
         "Usage: reelbatch-cli join"},
        {{"split", "--parts", "2", "--scenario", "A General", "--overwrite", "", "a.avi"},
         2,
         "Usage: reelbatch-cli split"},
        {{"burn", "--overwrite", "maybe", "a.wav", "--bogus"}, 2, bad("burn", "--bogus")},
        // The last of a repeated option counts.
        {{"convert", "--scenario", "One", "--scenario", "Two", "a.avi"}, 2, kNoSuch + "'Two'"},
        {{"convert", "--scenario", "Nope", "--overwrite", "maybe", "--overwrite", "no", "a.avi"},
         2,
         kNoSuch + "'Nope'"},
        {{"join", "--scenario", "Nope", "--to", to, "--bridge", "B1", "--bridge", "B2", "a", "b"},
         2,
         kNoSuch + "'Nope'"},
        {{"split", "--parts", "2", "--parts", "3", "--scenario", "Nope", "a.avi"}, 2, kNoSuch + "'Nope'"},
        // A value is the next argument, whatever it looks like.
        {{"convert", "--scenario", "--jobs", "a.avi"}, 2, kNoSuch + "'--jobs'"},
        {{"convert", "--scenario", "--", "a.avi"}, 2, kNoSuch + "'--'"},
        {{"join", "--scenario", "-x", "--to", "--bogus", "a", "b"}, 2, kNoSuch + "'-x'"},
        // A word with one dash is a file, as is "-".
        {{"convert", "--scenario", "Nope", "-x.avi"}, 2, kNoSuch + "'Nope'"},
        {{"split", "--parts", "2", "--scenario", "Nope", "-"}, 2, kNoSuch + "'Nope'"},
        // After "--" every argument is a file, also one named like an option.
        {{"convert", "--list", "L", "--", "--scenario", "A General"}, 2, "Usage: reelbatch-cli convert"},
        {{"join", "--scenario", "Nope", "--to", to, "--", "--bridge", "x"}, 2, kNoSuch + "'Nope'"},
        {{"split", "--parts", "2", "--scenario", "Nope", "--", "--row"}, 2, kNoSuch + "'Nope'"},
        {{"split", "--parts", "2", "--scenario", "Nope", "--", "--row", "1"},
         2,
         "Usage: reelbatch-cli split"},
        {{"burn", "--list", "L", "--", "--list-drives"}, 2, "Usage: reelbatch-cli burn"},
        {{"burn", "--list-drives", "--", "--yes"}, 2, "Usage: reelbatch-cli burn"},
        // The item options of convert: a range once, the times checked after the line.
        {{"convert", "--scenario", "A General", "--size-mb", "1", "--size-mb", "2", "a.avi"},
         2,
         "Give one range: --all, --start and --until, or --size-mb.\n"},
        {{"convert", "--scenario", "A General", "--start", "x1", "--until", "x2", "a.avi"},
         2,
         "'x2' is not a time: give it as HH:MM:SS.\n"},
        {{"convert", "--scenario", "A General", "--until", "x2", "--start", "x1", "a.avi"},
         2,
         "'x1' is not a time: give it as HH:MM:SS.\n"},
        // Help is asked for where an option would stand; after "--" it is a file.
        {{"convert", "--title", "--", "--help"}, 0, "Usage: reelbatch-cli convert"},
        {{"join", "--name", "--", "-h"}, 0, "Usage: reelbatch-cli join"},
        {{"split", "--scenario", "--", "--bogus", "--help"}, 2, bad("split", "--bogus")},
        {{"burn", "--list", "L", "--", "--help"}, 2, "Usage: reelbatch-cli burn"},
        {{"convert", "--scenario", "Nope", "--", "-h"}, 2, kNoSuch + "'Nope'"},
    };
    // Every case is checked even after a failure, each one labelled with its command line.
    expectAll(std::begin(cases), std::end(cases));
}

// "-x.avi" has one dash and "--to" comes after "--", so both are sources. Both conversions fail,
// giving status 1 and "0 of 2 converted".
TEST(CliOptions, AFileNamedLikeAnOptionIsConvertedUnderItsName) {
    test::TempHome home;
    QString out, err;
    EXPECT_EQ(test::RunProgram(
                  RB_CLI,
                  {"convert", "--scenario", "A General", "--to", home.file("out"), "-x.avi", "--", "--to"},
                  &out, &err),
              1);
    EXPECT_TRUE(out.contains("0 of 2 converted")) << out.toStdString();
    // Relative source names are reported resolved against the working directory, in the order they
    // were given.
    const QString here = QDir::currentPath();
    EXPECT_TRUE(err.contains("Failed: " + here + "/-x.avi\nFailed: " + here + "/--to\n"))
        << err.toStdString();
}

// With REELBATCH_TEST_CAMERA set, the device list shows a "Test pattern" entry. Device 99 is not
// present, so status 1 with "There is no capture device 99;" means the line was read without
// fault. Capture checks each value as it reads it. So "--device x --device 0" fails on x, while
// "--device 0 --device 99" ends on 99. The first fault on the line is the one told, as in
// "--seconds 0" ahead of --bogus, or two output files ahead of --bogus.
TEST(CliOptions, CaptureReadsTheLineAsBefore) {
    test::TempHome home;
    qputenv("REELBATCH_TEST_CAMERA", "1");
    const QString none = QStringLiteral("There is no capture device 99;");
    const QString usage = QStringLiteral("reelbatch-cli capture: ");
    const Case cases[] = {
        {{"capture", "--bogus", "a.avi"}, 2, usage + "unknown option '--bogus'\n"},
        {{"capture", "--device=0", "a.avi"}, 2, usage + "unknown option '--device=0'\n"},
        {{"capture", "--device", "99", "a.avi", "--overwrite=yes"},
         2,
         usage + "unknown option '--overwrite=yes'\n"},
        {{"capture", "--device"}, 2, usage + "--device takes a number\n"},
        {{"capture", "--device", "0", "a.avi", "--fps"}, 2, usage + "--fps takes a frame rate, as 30\n"},
        {{"capture", "--device", "0", "--seconds", "0", "--bogus"},
         2,
         usage + "--seconds takes a number of seconds above 0\n"},
        {{"capture", "--bogus", "--seconds", "0"}, 2, usage + "unknown option '--bogus'\n"},
        {{"capture", "--device", "0", "a.avi", "b.avi"}, 2, usage + "one output file only\n"},
        {{"capture", "a.avi", "b.avi", "--bogus"}, 2, usage + "one output file only\n"},
        {{"capture", "--device", "x", "--device", "0", "a.avi"}, 2, usage + "--device takes a number\n"},
        {{"capture", "--device", "-1", "a.avi"}, 2, usage + "--device takes a number\n"},
        {{"capture", "--size", "--device", "0", "a.avi"},
         2,
         usage + "--size takes WIDTHxHEIGHT, as 640x480\n"},
        {{"capture", "--device", "0", "--device", "99", "a.avi"}, 1, none},
        {{"capture", "--device", "99"}, 2, usage + "the output file is missing\n"},
        {{"capture", "a.avi"}, 2, usage + "--device N is needed (see --list-devices)\n"},
        {{"capture", "--device", "99", "-x.avi"}, 1, none},
        {{"capture", "--device", "99", "", "a.avi"}, 1, none},
        // "--" makes the next argument the file; options may follow it.
        {{"capture", "--device", "99", "--", "--seconds"}, 1, none},
        {{"capture", "--device", "99", "--", "a.avi", "--seconds", "0"},
         2,
         usage + "--seconds takes a number of seconds above 0\n"},
        {{"capture", "--", "a.avi", "--", "b.avi", "--device", "99"}, 1, none},
        {{"capture", "--", "a.avi", "b.avi"}, 2, usage + "one output file only\n"},
        {{"capture", "--device", "99", "a.avi", "--"}, 1, none},
        {{"capture", "--device", "99", "--"}, 2, usage + "the output file is missing\n"},
        {{"capture", "--seconds", "--", "a.avi"}, 2, usage + "--seconds takes a number of seconds above 0\n"},
        // Help and the device list are asked for anywhere on the line.
        {{"capture", "--device", "99", "--", "--help"}, 0, "Usage: reelbatch-cli capture"},
        {{"capture", "--bogus", "-h"}, 0, "Usage: reelbatch-cli capture"},
    };
    // "-- a.avi --seconds 0" still fails on --seconds, because "--" only marks the next argument
    // as the file.
    expectAll(std::begin(cases), std::end(cases));
    QString out;
    // --list-devices is honoured after "--" and after an unknown option, and exits with status 0.
    EXPECT_EQ(test::RunProgram(RB_CLI, {"capture", "--bogus", "--", "--list-devices"}, &out), 0);
    EXPECT_TRUE(out.contains(": Test pattern\n")) << out.toStdString();
    // Every check above is an EXPECT, so the unset is always reached and no later test sees the
    // variable.
    qunsetenv("REELBATCH_TEST_CAMERA");
}

#ifdef RB_CLI_RECORDS
// Built only when RB_CLI_RECORDS is defined. Every error is one reason followed by the usage line.
// "--" is an unknown option here, and -h after the first argument is a second output file.
// Repeated --bits and --rate keep their last valid values, so that line fails only for the missing
// WAV file.
TEST(CliOptions, RecordReadsTheLineAsBefore) {
    test::TempHome home;
    const QString usage = QStringLiteral("reelbatch-cli record: ");
    const QString line = QStringLiteral("\nUsage: reelbatch-cli record --device N|--list-devices");
    const Case cases[] = {
        {{"record", "--bogus", "a.wav"}, 2, usage + "unknown option --bogus" + line},
        {{"record", "--device=0", "a.wav"}, 2, usage + "unknown option --device=0" + line},
        {{"record", "--overwrite=yes", "a.wav"}, 2, usage + "unknown option --overwrite=yes" + line},
        // record has no "--": it is an unknown option.
        {{"record", "--device", "0", "--", "a.wav"}, 2, usage + "unknown option --" + line},
        {{"record", "--device"}, 2, usage + "--device takes a device number" + line},
        {{"record", "--device", "-2", "a.wav"}, 2, usage + "--device takes a device number" + line},
        {{"record", "--device", "0", "--seconds", "0", "a.wav"},
         2,
         usage + "--seconds takes a number above 0" + line},
        {{"record", "--device", "0", "a.wav", "--rate"}, 2, usage + "--rate takes a whole number" + line},
        {{"record", "--device", "0", "--bits", "8.5", "a.wav"}, 2, usage + "--bits takes 8 or 16" + line},
        {{"record", "--device", "x", "--device", "0", "a.wav"},
         2,
         usage + "--device takes a device number" + line},
        {{"record", "--seconds", "--device", "0", "a.wav"},
         2,
         usage + "--seconds takes a number above 0" + line},
        {{"record", "--device", "0", "a.wav", "b.wav"}, 2, usage + "one output file only" + line},
        {{"record", "a.wav", "b.wav", "--bogus"}, 2, usage + "one output file only" + line},
        {{"record", "--bogus", "a.wav", "b.wav"}, 2, usage + "unknown option --bogus" + line},
        {{"record", "--channels", "3", "--bogus"}, 2, usage + "--channels takes 1 or 2" + line},
        // A word with one dash is the file, also -h after the first argument.
        {{"record", "-x.wav", "--bogus"}, 2, usage + "unknown option --bogus" + line},
        {{"record", "-x.wav", "-h"}, 2, usage + "one output file only" + line},
        {{"record", "--device", "0", "--bits", "24", "--bits", "16", "--rate", "96000", "--rate", "8000"},
         2,
         usage + "the WAV file to record into is missing" + line},
        // Help is asked for first, or with --help anywhere.
        {{"record", "-h", "--bogus"}, 0, "Usage: reelbatch-cli record"},
        {{"record", "--bogus", "--help"}, 0, "Usage: reelbatch-cli record"},
    };
    expectAll(std::begin(cases), std::end(cases));
}
#endif

// list set rejects "--" as a bad argument. A second --all is refused as a second range. In the
// case that expects status 1, --bogus is taken as the title's value, so parsing passes and the
// missing list L is reported instead.
TEST(CliOptions, ListSetReadsTheLineAsBefore) {
    test::TempHome home;
    const QString usage =
        QStringLiteral("\nUsage: reelbatch-cli list set LIST ROW [--all | --start HH:MM:SS --until HH:MM:SS");
    // In the case checked against usage.mid(1), only the usage text is printed, and mid(1) drops
    // that string's leading newline.
    const Case cases[] = {
        {{"list", "set", "L", "1", "--bogus"}, 2, "reelbatch-cli list set: bad argument '--bogus'" + usage},
        {{"list", "set", "L", "1", "--title"}, 2, "reelbatch-cli list set: bad argument '--title'" + usage},
        {{"list", "set", "L", "1", "--title=x"},
         2,
         "reelbatch-cli list set: bad argument '--title=x'" + usage},
        {{"list", "set", "L", "1", "--", "x"}, 2, "reelbatch-cli list set: bad argument '--'" + usage},
        {{"list", "set", "L", "--title", "--all", "1", "-2"}, 2, usage.mid(1)},
        {{"list", "set", "L", "1", "--all", "--all"},
         2,
         "Give one range: --all, --start and --until, or --size-mb.\n"},
        {{"list", "set", "L", "1", "--title", "--bogus"}, 1, "No items list at "},
    };
    expectAll(std::begin(cases), std::end(cases));
}
