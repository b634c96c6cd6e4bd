// Which streams a conversion writes: the source's picture and sound copied, encoded or left
// out as the settings and the container say.
#include "media/convert/StreamPlan.h"
#include "MediaTestUtil.h"
#include "media/convert/ConvertErrors.h"
#include "media/convert/ConvertReporter.h"
#include "media/pipeline/Demuxer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::media;
using namespace rb::test;

namespace {

// "video copy, audio encode": each planned stream in order, with what becomes of it.
std::string Described(const StreamPlan& plan) {
    // Joins each stream's kind with "copy" or "encode", separated by commas; a plan without
    // streams gives an empty string, as the failing cases expect.
    std::string text;
    for (const auto& st : plan.Streams()) {
        if (!text.empty()) text += ", ";
        text += std::string(st->kind()) + (st->copy ? " copy" : " encode");
    }
    return text;
}

TEST(StreamPlan, CopiesEncodesOrLeavesOutEachStream) {
    av::InitLibav();
    QTemporaryDir dir;
    const std::string both = dir.filePath("both.mp4").toStdString();
    const std::string pictureOnly = dir.filePath("picture.mp4").toStdString();
    // A one-second 160x120, 25 fps test picture plus a 44100 Hz sine, encoded as H.264 and AAC, so
    // both streams can be copied into MP4 unchanged.
    ASSERT_TRUE(MakeMedia(QString::fromStdString(both),
                          {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi",
                           "-i", "sine=sample_rate=44100:duration=1", "-c:v", "libx264", "-c:a", "aac"}));
    // The same picture with no sound stream at all.
    ASSERT_TRUE(
        MakeMedia(QString::fromStdString(pictureOnly),
                  {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "libx264"}));
    const auto E = StreamAction::Encode, C = StreamAction::Copy, D = StreamAction::Drop;
    const struct {
        const char* what;
        const std::string& source;
        const char* muxer;
        bool audioOnly;
        StreamAction video, audio;
        const char* streams;
        // Zero when planning must succeed; otherwise the code that the single reported error
        // carries, with firstLine as its text before the source path.
        int error;
        const char* firstLine;
    } cases[] = {
        {"picture copied, sound encoded", both, "mp4", false, C, E, "video copy, audio encode", 0, ""},
        {"both encoded", both, "mp4", false, E, E, "video encode, audio encode", 0, ""},
        {"both copied", both, "mp4", false, C, C, "video copy, audio copy", 0, ""},
        {"picture left out", both, "mp4", false, D, E, "audio encode", 0, ""},
        {"a sound format takes no picture", both, "mp3", true, C, E, "audio encode", 0, ""},
        {"a source without sound gets none", pictureOnly, "mp4", false, E, E, "video encode", 0, ""},
        {"no sound for a sound format", pictureOnly, "mp3", true, E, E, "", kNothingToConvert,
         "The source has no sound for the MP3 format."},
        {"nothing kept", both, "mp4", false, D, D, "", kNothingToConvert,
         "The source has no stream that the chosen settings keep."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertSettings s;
        s.sourceFile = c.source;
        // Muxer name, display name and whether the format takes sound only; the MP3 failure text
        // shows the display name being used.
        s.container = {c.muxer,
                       c.muxer == std::string("mp3") ? "MP3 - MPEG Layer 3" : "MP4 - MPEG4 Container",
                       c.audioOnly};
        s.video.action = c.video;
        s.video.encoders = {"mpeg4"};
        s.audio.action = c.audio;
        // Sound encoders to choose from: an MP3 encoder for the sound-only format, AAC otherwise,
        // each with mp2 listed after it.
        s.audio.encoders = {c.audioOnly ? "libmp3lame" : "aac", "mp2"};
        std::vector<std::pair<int, std::string>> errors;
        ConvertEvents events;
        events.error = [&](int code, const std::string& text) { errors.emplace_back(code, text); };
        // Never set, so neither opening nor planning is cut short.
        const std::atomic<bool> abort = false;
        ConvertReporter report(s, events, abort);
        Demuxer in;
        ASSERT_EQ(in.Open(c.source, &abort), 0);

        StreamPlan plan(s, report);
        // The muxer is looked up by its short name; in the failing cases Make must return false
        // after reporting exactly one error.
        const bool made = plan.Make(av_guess_format(c.muxer, nullptr, nullptr), in);
        EXPECT_EQ(made, c.error == 0);
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].first, c.error);
            // The reported text is the case's first line, then CRLF and the source path.
            EXPECT_EQ(errors[0].second, std::string(c.firstLine) + "\r\nSource: " + c.source);
            continue;
        }
        // On success nothing may have been reported; if something was, the message shows the first
        // error.
        EXPECT_TRUE(errors.empty()) << errors.front().second;
        EXPECT_EQ(Described(plan), c.streams);
        for (const auto& st : plan.Streams()) {
            // A copied stream has nothing to decode; each is found by its source's index.
            EXPECT_EQ(st->dec.Context() != nullptr, !st->copy) << st->kind();
            EXPECT_EQ(plan.ForInput(st->ist->index), st.get());
        }
        // A copied picture is expected only for Copy in a format that takes pictures; in the MP3
        // case the picture is left out although Copy was asked.
        const bool pictureCopied = c.video == C && !c.audioOnly;
        EXPECT_EQ(plan.CopiedPicture() != nullptr, pictureCopied);
        EXPECT_EQ(plan.Sound() != nullptr, std::string(c.streams).find("audio") != std::string::npos);

        // Reordering can only be seen with two streams: putting sound first moves an audio stream
        // to the front, and putting the picture first moves the video back.
        if (plan.Streams().size() == 2) {
            plan.PutSoundFirst();
            EXPECT_FALSE(plan.Streams().front()->video);
            plan.PutPictureFirst();
            EXPECT_TRUE(plan.Streams().front()->video);
        }
    }
}

} // namespace
