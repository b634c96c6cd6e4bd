// Runs one conversion through the media engine, for the benchmark script and by hand:
//   rb-media-convert [key=value ...] SOURCE DESTINATION
// Keys (control positions as the scenario lists give them, numbers as typed): format,
// vcodec, res, vrate, aspect, fps, fpsvalue, acodec, channels, samplerate, vbitrate, vminrate,
// vmaxrate, vbuffer, qmin, qmax, abitrate, start, length, limit, threads, title, author,
// comment; overlap=0 runs the stages one after the other on one thread (side by side is the
// default); abortafter=MS aborts the conversion after that many milliseconds and prints how long
// the abort took. Prints the events; exits 0 when the destination was written.
#include "core/convert/ControlProperties.h"
#include "media/convert/ConvertJob.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

int main(int argc, char** argv) {
    rb::ControlProperties s;
    std::map<std::string, int*> ints = {
        {"format", &s.outputFormat},
        {"vcodec", &s.videoCodec},
        {"res", &s.videoResolution},
        {"vrate", &s.videoRatePreset},
        {"aspect", &s.videoAspect},
        {"fps", &s.fpsPreset},
        {"acodec", &s.audioCodec},
        {"channels", &s.audioChannels},
        {"samplerate", &s.audioSampleRate},
        {"vbitrate", &s.videoBitrate},
        {"vminrate", &s.videoMinRate},
        {"vmaxrate", &s.videoMaxRate},
        {"vbuffer", &s.videoBufferSize},
        {"qmin", &s.qMin},
        {"qmax", &s.qMax},
        {"abitrate", &s.audioBitrate},
        {"limit", &s.sizeLimitMB},
        {"threads", &s.threadCount},
    };
    std::map<std::string, std::string*> texts = {
        {"title", &s.tagTitle}, {"author", &s.tagAuthor}, {"comment", &s.tagComment}};
    bool quiet = false;
    int abortAfter = -1;
    bool overlap = true;
    std::string files[2];
    int nfiles = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* eq = std::strchr(a, '=');
        if (!std::strcmp(a, "-q")) {
            quiet = true;
        } else if (eq && nfiles == 0) {
            const std::string key(a, eq);
            if (ints.count(key))
                *ints[key] = std::atoi(eq + 1);
            else if (texts.count(key))
                *texts[key] = eq + 1;
            else if (key == "fpsvalue")
                s.fpsValue = std::atof(eq + 1);
            else if (key == "start")
                s.startSeconds = std::atof(eq + 1);
            else if (key == "length")
                s.lengthSeconds = std::atof(eq + 1);
            else if (key == "abortafter")
                abortAfter = std::atoi(eq + 1);
            else if (key == "overlap")
                overlap = std::atoi(eq + 1) != 0;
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
    rb::media::ConvertSettings settings = rb::ToMediaSettings(s);
    settings.overlapStages = overlap;
    rb::media::ConvertEvents ev;
    ev.progress = [quiet](int p, int sec, double fps) {
        if (!quiet) std::printf("progress %d%% %ds %.1f fps\n", p, sec, fps);
    };
    ev.error = [](int code, const std::string& text) { std::printf("error %d: %s\n", code, text.c_str()); };
    bool produced = false;
    if (abortAfter < 0) {
        ev.done = [&](bool p) { produced = p; };
        std::atomic<bool> abort{false};
        rb::media::ConvertJob::RunHere(settings, ev, abort);
    } else {
        std::mutex m;
        std::condition_variable cv;
        bool finished = false;
        ev.done = [&](bool p) {
            std::lock_guard l(m);
            produced = p;
            finished = true;
            cv.notify_all();
        };
        rb::media::ConvertJob job;
        job.Start(settings, ev);
        std::unique_lock l(m);
        cv.wait_for(l, std::chrono::milliseconds(abortAfter), [&] { return finished; });
        const auto t0 = std::chrono::steady_clock::now();
        job.Abort();
        cv.wait(l, [&] { return finished; });
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("abort took %.1f ms\n", ms);
        l.unlock();
        job.Wait();
    }
    std::printf("done %s\n", produced ? "produced" : "nothing");
    return produced ? 0 : 1;
}
