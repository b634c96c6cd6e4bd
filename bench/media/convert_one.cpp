// Runs one conversion through the media engine, for the benchmark script and by hand:
//   rb-media-convert [key=value ...] SOURCE DESTINATION
// Keys (control positions as the scenario lists give them, numbers as typed): format,
// vcodec, res, vrate, aspect, fps, fpsvalue, acodec, channels, samplerate, vbitrate, vminrate,
// vmaxrate, vbuffer, qmin, qmax, abitrate, start, length, limit, threads, title, author,
// comment. Prints the events; exits 0 when the destination was written.
#include "media/convert/ConvertJob.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

int main(int argc, char** argv) {
    rb::media::ConvertSettings s;
    std::map<std::string, int*> ints = {
        {"format", &s.outputFormat},      {"vcodec", &s.videoCodec},     {"res", &s.videoResolution},
        {"vrate", &s.videoRatePreset},    {"aspect", &s.videoAspect},    {"fps", &s.fpsPreset},
        {"acodec", &s.audioCodec},        {"channels", &s.audioChannels}, {"samplerate", &s.audioSampleRate},
        {"vbitrate", &s.videoBitrate},    {"vminrate", &s.videoMinRate}, {"vmaxrate", &s.videoMaxRate},
        {"vbuffer", &s.videoBufferSize},  {"qmin", &s.qMin},             {"qmax", &s.qMax},
        {"abitrate", &s.audioBitrate},    {"start", &s.startSeconds},    {"length", &s.lengthSeconds},
        {"limit", &s.sizeLimitMB},        {"threads", &s.threadCount},
    };
    std::map<std::string, std::string*> texts = {
        {"title", &s.tagTitle}, {"author", &s.tagAuthor}, {"comment", &s.tagComment}};
    bool quiet = false;
    std::string files[2];
    int nfiles = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* eq = std::strchr(a, '=');
        if (!std::strcmp(a, "-q")) {
            quiet = true;
        } else if (eq && nfiles == 0) {
            const std::string key(a, eq);
            if (ints.count(key)) *ints[key] = std::atoi(eq + 1);
            else if (texts.count(key)) *texts[key] = eq + 1;
            else if (key == "fpsvalue") s.fpsValue = std::atof(eq + 1);
            else {
                std::fprintf(stderr, "unknown key %s\n", key.c_str());
                return 2;
            }
        } else if (nfiles < 2) {
            files[nfiles++] = a;
        }
    }
    if (nfiles != 2) {
        std::fprintf(stderr, "usage: rb-media-convert [key=value ...] SOURCE DESTINATION\n");
        return 2;
    }
    s.sourceFile = files[0];
    s.destinationFile = files[1];
    rb::media::ConvertEvents ev;
    ev.progress = [quiet](int p, int sec, double fps) {
        if (!quiet) std::printf("progress %d%% %ds %.1f fps\n", p, sec, fps);
    };
    ev.error = [](int code, const std::string& text) { std::printf("error %d: %s\n", code, text.c_str()); };
    bool produced = false;
    ev.done = [&](bool p) { produced = p; };
    std::atomic<bool> abort{false};
    rb::media::ConvertJob::RunHere(s, ev, abort);
    std::printf("done %s\n", produced ? "produced" : "nothing");
    return produced ? 0 : 1;
}
