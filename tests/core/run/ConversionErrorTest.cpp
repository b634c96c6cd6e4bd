// What a run shows of a conversion's error.
#include "core/run/ConversionError.h"
#include "core/scenarios/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace rb::run;

// The message is split at CRLF. A leading "Error" is dropped from the first line, which becomes
// the head with the code. For "Error x\r\na\r\nb" with code 4, the log line is " x (4): a; b": the
// other lines are joined by "; ". The box shows the same lines separated by blank lines, followed
// by the advice. A single line without "Error", such as "Something broke", becomes all details,
// giving " (5): Something broke".
TEST(ConversionError, TheFirstLineAndWhatTheOthersSay) {
    // The advice ends in 17 spaces of padding.
    const QString advice =
        "Format is not supported!\r\n\r\nTry to set a different Codec, FPS, Rate or the format "
        "himself." +
        QString(17, ' ');
    const struct {
        const char* name;
        int code;
        QString message;
        QString log, box;
    } cases[] = {
        {"two lines", 3, "Error opening the codec\r\nsecond line", " opening the codec (3): second line",
         "Erorr: opening the codec (3)\r\n\r\nsecond line\r\n\r\n" + advice},
        {"the file and the reason", 2,
         "Writing the output file failed: No space left on device.\r\nDestination: /out/four.wav\r\n",
         "Writing the output file failed: No space left on device. (2): Destination: /out/four.wav",
         "Erorr:Writing the output file failed: No space left on device. (2)\r\n\r\nDestination: "
         "/out/four.wav\r\n\r\n" +
             advice},
        {"more lines join with semicolons", 4, "Error x\r\na\r\nb", " x (4): a; b",
         "Erorr: x (4)\r\n\r\na\r\nb\r\n\r\n" + advice},
        {"one line is all details", 5, "Something broke", " (5): Something broke",
         "Erorr: (5)\r\n\r\nSomething broke\r\n\r\n" + advice},
        {"a first line alone", 7, "Error opening\r\n", " opening (7)", "Erorr: opening (7)\r\n\r\n" + advice},
    };
    for (const auto& c : cases) {
        const ConversionError e(c.code, c.message);
        EXPECT_FALSE(e.ignored() || e.warning()) << c.name;
        EXPECT_EQ(e.logLine(), c.log) << c.name;
        EXPECT_EQ(e.boxText(), c.box) << c.name;
        // The label holds the whole message, while the row text holds only the code.
        EXPECT_EQ(e.label(), c.message + " (" + QString::number(c.code) + ")") << c.name;
        EXPECT_EQ(e.rowText(), "Conversion Error (" + QString::number(c.code) + ")") << c.name;
    }
}

TEST(ConversionError, SomeAreNoFailure) {
    // Code 6 is ignored whatever its message says. Code 3 is ignored only when the message is
    // about audio encoding.
    EXPECT_TRUE(ConversionError(6, "Error\r\nanything").ignored());
    EXPECT_TRUE(ConversionError(3, "Audio encoding failed").ignored());
    EXPECT_FALSE(ConversionError(3, "Video encoding failed").ignored());
    const ConversionError early(11,
                                "The source ended early, at 0:00:04 of 0:00:10.\r\nDestination: /out/a.avi");
    // Code 11 is a warning rather than a failure, and its warning line is the message's first
    // line.
    EXPECT_TRUE(early.warning());
    EXPECT_FALSE(early.ignored());
    EXPECT_EQ(early.warningLine(), "The source ended early, at 0:00:04 of 0:00:10.");
}
