/*
 * Runs one capture device as a job. State::open opens either a lavfi test pattern or a
 * video4linux2 node through a Demuxer and a Decoder. Run then loops: it reads a packet, decodes
 * it, and gives each picture to the CaptureWriter while one exists and to makePreview, which
 * converts it to 32-bit RGB and publishes it as the newest PreviewImage. Other threads reach the
 * loop only through State's mutex-guarded fields, which the loop checks before each read. open
 * must succeed before the loop starts, and it runs again when a capture asks for different
 * settings.
 */
#include "CameraSession.h"

#include "CaptureWriter.h"
#include "media/pipeline/Decoder.h"
#include "media/pipeline/Demuxer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rb::media {

namespace {

using Clock = std::chrono::steady_clock;

// For example {30, 1} gives "30/1". The same text serves as the lavfi rate and the video4linux2
// framerate option.
std::string rateText(Ratio r) {
    return std::to_string(r.num) + "/" + std::to_string(r.den);
}

// The device's picture controls and input, set on its node (the driver keeps them for the
// stream that libavdevice reads).
void applyControls(const CaptureDevice& device, const CameraSettings& s) {
    // A test pattern has no node to set. Controls go on before libavdevice opens the device, and
    // if the node cannot be opened they are silently skipped.
    if (device.testPattern || device.path.empty()) return;
    const int fd = ::open(device.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    // Each ioctl's result is ignored, so a control the driver rejects does not stop the ones after
    // it.
    for (const auto& [id, value] : s.controls) {
        v4l2_control c{};
        c.id = uint32_t(id);
        c.value = value;
        ::ioctl(fd, VIDIOC_S_CTRL, &c);
    }
    ::close(fd);
}

// What the stand-in device's picture is made of: its input's source at the pace of a clock,
// with the brightness and contrast controls applied.
std::string patternGraph(const CameraSettings& s, int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Input 1 picks SMPTE bars; any other input gives testsrc2.
    std::string g = s.input == 1 ? "smptebars" : "testsrc2";
    // An unset rate falls back to 30/1, so an unset 640x480 gives
    // "testsrc2=size=640x480:rate=30/1".
    g += "=size=" + size + ":rate=" + rateText(s.frameRate.IsSet() ? s.frameRate : Ratio{30, 1});
    auto control = [&](int id, int def) {
        auto it = s.controls.find(id);
        return it == s.controls.end() ? def : it->second;
    };
    // Brightness 0 and contrast 100 count as neutral, and eq is added only when either differs.
    // For example, brightness 20 and contrast 150 give "eq=brightness=0.200000:contrast=1.500000".
    const int brightness = control(V4L2_CID_BRIGHTNESS, 0), contrast = control(V4L2_CID_CONTRAST, 100);
    if (brightness != 0 || contrast != 100)
        g += ",eq=brightness=" + std::to_string(brightness / 100.0) +
             ":contrast=" + std::to_string(contrast / 100.0);
    return g + ",realtime";
}

} // namespace

// device, settings and the demuxing members below capturing are used only by the job's thread. The
// fields from lock to mode are shared with callers of the public methods.
struct CameraSession::State {
    CaptureDevice device;
    CameraSettings settings; // what the device is open in

    mutable std::mutex lock; // guards what follows
    bool startAsked = false;
    bool stopAsked = false;
    std::string capturePath;
    CameraSettings captureSettings;
    std::shared_ptr<const PreviewImage> frame;
    // It starts true so that the very first picture sends a frame event.
    bool frameTaken = true;
    CameraMode mode;
    // Atomic so Capturing() can read it without the lock. endCapture clears it without the lock.
    std::atomic<bool> capturing{false};

    Demuxer in;
    Decoder decoder;
    // Stays -1 until open finds the video stream.
    int stream = -1;
    FilterGraph preview{1};
    bool previewBuilt = false;
    // open does not reset it, so picture numbers keep rising across reopens.
    int64_t pictures = 0;

    // Opens the device in the settings; 0, or an error code with its text.
    int open(const std::atomic<bool>* abort, std::string* text);
    void makePreview(AVFrame* frame, job::Run& run, const CameraEvents& events);
};

// The demuxer, decoder and preview graph are replaced on every call. A reopen in a new mode
// therefore starts clean, and the preview graph is rebuilt from the next picture's size.
int CameraSession::State::open(const std::atomic<bool>* abort, std::string* text) {
    in = Demuxer();
    decoder = Decoder();
    preview = FilterGraph(1);
    previewBuilt = false;
    const CameraSettings& s = settings;
    int r;
    if (device.testPattern) {
        r = in.OpenDevice(
            "lavfi", patternGraph(s, s.width > 0 ? s.width : 640, s.height > 0 ? s.height : 480), {}, abort);
    } else {
        applyControls(device, s);
        std::vector<std::pair<std::string, std::string>> options;
        if (s.width > 0 && s.height > 0)
            options.emplace_back("video_size", std::to_string(s.width) + "x" + std::to_string(s.height));
        if (s.frameRate.IsSet()) options.emplace_back("framerate", rateText(s.frameRate));
        if (s.input > 0) options.emplace_back("channel", std::to_string(s.input));
        r = in.OpenDevice("video4linux2", device.path, options, abort);
    }
    if (r < 0) {
        // AVERROR values that wrap an errno are -errno. Anything at -4096 or below is not an
        // errno, so sys stays 0 and the generic message is used.
        const int sys = r > -4096 ? -r : 0;
        if (sys == EBUSY) {
            *text = "The device " + device.name + " is busy: another program is using it.";
            return kCaptureDeviceBusy;
        }
        if (sys == EINVAL || sys == ERANGE) {
            *text = "The device " + device.name + " does not take the picture mode " +
                    ModeText(s.width, s.height, s.frameRate) + ".";
            return kCaptureBadFormat;
        }
        *text = "The device " + device.name + " cannot be opened: " + av::ErrorText(r);
        return kCaptureNoDevice;
    }
    stream = in.MainStream(AVMEDIA_TYPE_VIDEO);
    if (stream < 0) {
        *text = "The device " + device.name + " gives no picture.";
        return kCaptureNoDevice;
    }
    if ((r = decoder.Open(in, stream, 1)) < 0) {
        *text = "The device's pictures cannot be decoded: " + av::ErrorText(r);
        return kCaptureFailed;
    }
    const AVCodecContext* c = decoder.Context();
    {
        // mode is written under the lock because OpenMode reads it from other threads. The
        // decoder's frame rate wins, and the asked rate is used only when the decoder reports
        // none.
        std::lock_guard<std::mutex> g(lock);
        mode.width = c->width;
        mode.height = c->height;
        const AVRational fr =
            c->framerate.num > 0 ? c->framerate : AVRational{s.frameRate.num, s.frameRate.den};
        mode.frameRate = {fr.num, fr.den};
    }
    return 0;
}

void CameraSession::State::makePreview(AVFrame* frame, job::Run& run, const CameraEvents& events) {
    // The graph is built from the first picture's actual size and pixel format rather than from
    // the asked settings.
    if (!previewBuilt) {
        VideoFrameFormat f = decoder.VideoFormat();
        f.width = frame->width;
        f.height = frame->height;
        f.pixelFormat = AVPixelFormat(frame->format);
        preview.AddVideoInput("in", f);
        preview.AddOutput("out", true);
        // "bgra" in memory is 0xAARRGGBB read as a 32-bit number on this machine.
        if (!preview.Build(FilterChain().Add(
                FilterStep("format").Arg("pix_fmts", av_get_pix_fmt_name(AV_PIX_FMT_RGB32)))))
            return;
        previewBuilt = true;
    }
    av::FramePtr copy = av::MakeFrame();
    // The graph gets its own reference, so `frame` stays with the caller, which unrefs it after
    // this returns.
    if (av_frame_ref(copy.get(), frame) < 0 || preview.Push(0, copy.get()) < 0) return;
    av::FramePtr out = av::MakeFrame();
    while (preview.Pull(0, out.get()) == 0) {
        auto image = std::make_shared<PreviewImage>();
        image->width = out->width;
        image->height = out->height;
        // Rows are packed tightly at width*4, while the graph's linesize may be padded, so each
        // row is copied on its own. A 641-wide picture has a stride of 2564 whatever its linesize
        // is.
        image->stride = out->width * 4;
        image->number = ++pictures;
        image->pixels.resize(size_t(image->stride) * out->height);
        for (int y = 0; y < out->height; ++y)
            std::memcpy(image->pixels.data() + size_t(y) * image->stride,
                        out->data[0] + size_t(y) * out->linesize[0], size_t(image->stride));
        av_frame_unref(out.get());
        bool tell = false;
        {
            std::lock_guard<std::mutex> g(lock);
            this->frame = std::move(image);
            // An event is due only if the owner took the previous picture; otherwise the pending
            // event already covers this one.
            tell = frameTaken;
            frameTaken = false;
        }
        // One event for however many pictures came before the owner took the last one.
        if (tell && events.frame) run.Send(events.frame);
    }
}

// Only stores the device and settings; Run opens the device.
CameraSession::CameraSession(CaptureDevice device, CameraSettings settings) : m(std::make_unique<State>()) {
    m->device = std::move(device);
    m->settings = std::move(settings);
}

CameraSession::~CameraSession() = default;

std::string CameraSession::TemporaryName(const std::string& destination) {
    // For example "/v/a.avi" in process 1234 gives "/v/a.avi.capturing-1234.avi".
    return destination + ".capturing-" + std::to_string(::getpid()) + ".avi";
}

bool CameraSession::StartCapture(const std::string& path, const CameraSettings& settings) {
    std::lock_guard<std::mutex> g(m->lock);
    // A running capture or a start not yet taken up makes this refuse.
    if (m->capturing || m->startAsked) return false;
    m->startAsked = true;
    // An earlier stop that the loop has not read yet is dropped, so only a StopCapture after this
    // call ends the new capture.
    m->stopAsked = false;
    m->capturePath = path;
    m->captureSettings = settings;
    return true;
}

void CameraSession::StopCapture() {
    std::lock_guard<std::mutex> g(m->lock);
    // A start not yet taken up is dropped; one being started is ended as soon as it runs.
    m->startAsked = false;
    m->stopAsked = true;
}

bool CameraSession::Capturing() const {
    return m->capturing;
}

std::shared_ptr<const PreviewImage> CameraSession::TakeFrame() {
    std::lock_guard<std::mutex> g(m->lock);
    // Returns nullptr when no picture has come since the last take.
    if (m->frameTaken) return nullptr;
    m->frameTaken = true;
    return m->frame;
}

CameraMode CameraSession::OpenMode() const {
    std::lock_guard<std::mutex> g(m->lock);
    return m->mode;
}

job::Event CameraSession::Run(job::Run& run, const CameraEvents& events, job::Event done) {
    State& s = *m;
    const std::atomic<bool>* abort = &run.AbortFlag();
    auto report = [&](int code, const std::string& text) {
        if (events.error) run.Send([f = events.error, code, text] { f(code, text); });
    };
    std::string text;
    if (const int code = s.open(abort, &text)) {
        // A failure caused by an abort during open counts as the asked end, not an error.
        if (!run.AbortRequested()) report(code, text);
        return done;
    }

    std::unique_ptr<CaptureWriter> writer;
    // A non-empty `extra` replaces the writer's own error text. capturing is cleared only after
    // the writer is gone.
    auto endCapture = [&](std::string extra) {
        CaptureResult result;
        result.path = writer->Destination();
        std::string error;
        result.written = writer->Finish(&error);
        result.seconds = writer->Seconds();
        result.frames = writer->Frames();
        result.error = !extra.empty() ? extra : error;
        writer.reset();
        s.capturing = false;
        if (events.captureEnded) run.Send([f = events.captureEnded, result] { f(result); });
    };

    av::PacketPtr pkt = av::MakePacket();
    av::FramePtr frame = av::MakeFrame();
    while (!run.AbortRequested()) {
        bool start = false, stop = false;
        std::string path;
        CameraSettings wanted;
        {
            std::lock_guard<std::mutex> g(s.lock);
            // A start is taken only while no writer exists. stopAsked is read and cleared on every
            // pass.
            if (s.startAsked && !writer) {
                start = true;
                path = s.capturePath;
                wanted = s.captureSettings;
            }
            stop = s.stopAsked;
            s.stopAsked = false;
        }
        if (stop && writer) endCapture({});
        if (start) {
            // A new mode or input takes the device opened again.
            if (wanted.width != s.settings.width || wanted.height != s.settings.height ||
                wanted.frameRate.num * s.settings.frameRate.den !=
                    s.settings.frameRate.num * wanted.frameRate.den ||
                wanted.input != s.settings.input || wanted.controls != s.settings.controls) {
                const CameraSettings before = s.settings;
                s.settings = wanted;
                // If the device refuses the new settings, the old ones are restored, the start is
                // dropped and captureEnded reports nothing written. The device is then opened
                // again as before; if that also fails, the whole session ends as a lost device.
                if (const int code = s.open(abort, &text)) {
                    report(code, text);
                    s.settings = before;
                    {
                        std::lock_guard<std::mutex> g(s.lock);
                        s.startAsked = false;
                    }
                    if (events.captureEnded)
                        run.Send([f = events.captureEnded, path, text] {
                            f(CaptureResult{path, false, 0, 0, text});
                        });
                    if (s.open(abort, &text) != 0) {
                        report(kCaptureDeviceLost, text);
                        return done;
                    }
                    continue;
                }
            }
            // The writer gets the decoder's format with the size the device actually opened at.
            VideoFrameFormat picture = s.decoder.VideoFormat();
            const CameraMode mode = OpenMode();
            picture.width = mode.width;
            picture.height = mode.height;
            auto w = std::make_unique<CaptureWriter>();
            int code = 0;
            std::string soundError;
            const bool ok =
                w->Start(path, wanted, picture, s.device.testPattern, abort, &code, &text, &soundError);
            {
                std::lock_guard<std::mutex> g(s.lock);
                s.startAsked = false;
                // startAsked is cleared and capturing set under one lock, so a StartCapture in
                // between always sees one of them and refuses.
                if (ok) s.capturing = true;
            }
            if (!ok) {
                report(code, text);
                if (events.captureEnded)
                    run.Send([f = events.captureEnded, path, text] {
                        f(CaptureResult{path, false, 0, 0, text});
                    });
                continue;
            }
            writer = std::move(w);
            if (!soundError.empty())
                report(kCaptureNoSound, "The sound input cannot be opened (" + soundError +
                                            "): the picture is captured without sound.");
            if (events.captureStarted) run.Send([f = events.captureStarted, path] { f(path); });
        }

        const int r = s.in.Read(pkt.get());
        if (r < 0) {
            // An abort can make the read fail; that ends the loop rather than counting as a lost
            // device.
            if (run.AbortRequested()) break;
            const std::string lost =
                "The device " + s.device.name + " stopped sending pictures (" + av::ErrorText(r) + ").";
            report(kCaptureDeviceLost, lost);
            if (writer) endCapture(lost);
            return done;
        }
        // The time is taken right after the read, and every picture decoded from this packet
        // carries it.
        const Clock::time_point arrived = Clock::now();
        if (pkt->stream_index != s.stream) {
            av_packet_unref(pkt.get());
            continue;
        }
        s.decoder.Send(pkt.get());
        av_packet_unref(pkt.get());
        while (s.decoder.Receive(frame.get()) == 0) {
            // A write failure ends the capture, but the preview goes on with this picture.
            if (writer && !writer->AddPicture(frame.get(), arrived)) {
                const std::string why = writer->Failure();
                report(writer->FailureCode(), why);
                endCapture(why);
            }
            s.makePreview(frame.get(), run, events);
            av_frame_unref(frame.get());
        }
    }
    // An aborted run ends a running capture the way StopCapture would.
    if (writer) endCapture({});
    return done;
}

} // namespace rb::media
