/*
 * Lists the machine's Video4Linux2 capture nodes through libavdevice and asks each node directly,
 * with ioctl, for its picture modes, inputs and brightness and contrast controls. Each query opens
 * the node, asks, and closes it again, so no call keeps a device open or depends on another having
 * run first. A test-pattern device is never opened: its modes, inputs and controls are fixed lists
 * here. The mode list that DeviceModes returns is what DeviceOffers checks a chosen mode against,
 * and ModeText formats a mode for display.
 */
#include "CaptureDevices.h"

#include "media/av/Libav.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <mutex>
#include <set>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rb::media {

namespace {

// The stand-in device's inputs: what each makes is in CameraSession.
const char* const kPatternInputs[] = {"Moving pattern", "Colour bars"};

// Retries an ioctl that a signal interrupted (EINTR), so a signal arriving mid-query does not end
// an enumeration loop early.
int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = ::ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

// Opens a device node for asking it; -1 when it cannot be opened.
int openNode(const std::string& path) {
    // O_CLOEXEC keeps the descriptor from passing to any process this program starts.
    return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// Sort key for driver order: the first run of digits in the path, so "/dev/video10" sorts after
// "/dev/video2", where a string comparison would put it first. A path with no digit gets 1 << 20
// and sorts after the numbered nodes.
int nodeNumber(const std::string& path) {
    const size_t digits = path.find_first_of("0123456789");
    return digits == std::string::npos ? 1 << 20 : std::atoi(path.c_str() + digits);
}

// A camera's node that gives pictures; a camera's second node (its metadata) gives none, though
// the capabilities of the whole device say it does.
bool capturesPictures(const std::string& path) {
    const int fd = openNode(path);
    if (fd < 0) return true; // busy or not ours to ask: listed, and opening it will tell
    v4l2_capability cap{};
    const bool asked = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!asked) return true;
    // With V4L2_CAP_DEVICE_CAPS set, device_caps describes this one node; otherwise only the
    // capabilities of the whole device are known.
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

// Skips a mode already listed. Rates are compared by cross-multiplying, so 60/2 and 30/1 count as
// the same rate.
void addMode(std::vector<CameraMode>& modes, int w, int h, Ratio rate) {
    for (const CameraMode& m : modes)
        if (m.width == w && m.height == h && m.frameRate.num * rate.den == rate.num * m.frameRate.den) return;
    modes.push_back({w, h, rate});
}

// The frame intervals a driver offers for one size, as frame rates.
void addRates(int fd, uint32_t pixelFormat, int w, int h, std::vector<CameraMode>& modes) {
    // A frame interval is seconds per frame, so a discrete interval of 1/30 becomes the rate {30,
    // 1}. A zero numerator is skipped to avoid a rate with a zero denominator.
    v4l2_frmivalenum iv{};
    iv.pixel_format = pixelFormat;
    iv.width = uint32_t(w);
    iv.height = uint32_t(h);
    bool any = false;
    for (iv.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) == 0; ++iv.index) {
        if (iv.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            if (iv.discrete.numerator > 0)
                addMode(modes, w, h, {int(iv.discrete.denominator), int(iv.discrete.numerator)});
            any = true;
        } else {
            // A range: the usual rates within it.
            const double fast = iv.stepwise.min.numerator
                                    ? double(iv.stepwise.min.denominator) / iv.stepwise.min.numerator
                                    : 30;
            const double slow = iv.stepwise.max.numerator
                                    ? double(iv.stepwise.max.denominator) / iv.stepwise.max.numerator
                                    : 1;
            for (int r : {30, 25, 15, 10, 5})
                if (r <= fast + 1e-6 && r >= slow - 1e-6) addMode(modes, w, h, {r, 1});
            any = true;
            // A range is reported only at index 0, so the loop stops there.
            break;
        }
    }
    // When the driver lists no intervals for this size, the size is still offered at 30 fps.
    if (!any) addMode(modes, w, h, {30, 1});
}

} // namespace

const char* CaptureCodecEncoder(CaptureCodec codec) {
    return codec == CaptureCodec::Mpeg4 ? "mpeg4" : "mjpeg";
}

const char* CaptureCodecName(CaptureCodec codec) {
    return codec == CaptureCodec::Mpeg4 ? "MPEG-4 Part 2" : "Motion JPEG";
}

std::vector<CaptureDevice> ListCaptureDevices() {
    av::InitLibav();
    static std::once_flag once;
    // Device formats are registered once per process, however many times the list is refreshed.
    std::call_once(once, [] { avdevice_register_all(); });
    std::vector<CaptureDevice> devices;
    if (const AVInputFormat* v4l2 = av_find_input_format("video4linux2")) {
        AVDeviceInfoList* list = nullptr;
        if (avdevice_list_input_sources(v4l2, nullptr, nullptr, &list) >= 0 && list) {
            for (int i = 0; i < list->nb_devices; ++i) {
                const AVDeviceInfo* d = list->devices[i];
                if (!d || !d->device_name || !capturesPictures(d->device_name)) continue;
                CaptureDevice dev;
                dev.path = d->device_name;
                // Uses the device path as the name when the driver gives no description.
                dev.name = d->device_description && *d->device_description ? d->device_description : dev.path;
                devices.push_back(std::move(dev));
            }
        }
        // Frees only the list that libavdevice allocated; `list` starts as null when listing
        // fails.
        avdevice_free_list_devices(&list);
    }
    // Driver order: by the number of the device node.
    std::stable_sort(devices.begin(), devices.end(), [](const CaptureDevice& a, const CaptureDevice& b) {
        return nodeNumber(a.path) < nodeNumber(b.path);
    });
    // REELBATCH_TEST_CAMERA=N (1 to 9) gives N of them, for trying a change of device.
    if (const char* test = std::getenv("REELBATCH_TEST_CAMERA");
        test && test[0] >= '1' && test[0] <= '9' && !test[1])
        for (int i = 1; i <= test[0] - '0'; ++i)
            devices.push_back({i == 1 ? "Test pattern" : "Test pattern " + std::to_string(i), "", true});
    return devices;
}

std::vector<CameraMode> DeviceModes(const CaptureDevice& device) {
    std::vector<CameraMode> modes;
    // The test pattern offers three sizes at three rates each. The list is built already largest
    // first, so it skips the sort below.
    if (device.testPattern) {
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{640, 480}, std::pair{320, 240}})
            for (int r : {30, 25, 15})
                modes.push_back({w, h, {r, 1}});
        return modes;
    }
    const int fd = openNode(device.path);
    // An unopenable device gives an empty list, which DeviceOffers treats as offering every mode.
    if (fd < 0) return modes;
    v4l2_fmtdesc fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Only single-plane capture formats are enumerated. Each pixel format adds its sizes and
    // rates, and addMode merges the modes that several formats share.
    for (fmt.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &fmt) == 0; ++fmt.index) {
        v4l2_frmsizeenum size{};
        size.pixel_format = fmt.pixelformat;
        for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                addRates(fd, fmt.pixelformat, int(size.discrete.width), int(size.discrete.height), modes);
            } else {
                // A range of sizes: the usual ones within it.
                for (auto [w, h] :
                     {std::pair{1920, 1080}, std::pair{1280, 720}, std::pair{640, 480}, std::pair{320, 240}})
                    if (uint32_t(w) >= size.stepwise.min_width && uint32_t(w) <= size.stepwise.max_width &&
                        uint32_t(h) >= size.stepwise.min_height && uint32_t(h) <= size.stepwise.max_height)
                        addRates(fd, fmt.pixelformat, w, h, modes);
                // Stepwise sizes are reported only at index 0, so the size loop ends after it.
                break;
            }
        }
    }
    ::close(fd);
    // Largest picture first, then the faster rate. For example, 1280x720 (921600 pixels) comes
    // before 640x480 (307200 pixels). Because the sort is stable, equal modes keep the driver's
    // order.
    std::stable_sort(modes.begin(), modes.end(), [](const CameraMode& a, const CameraMode& b) {
        if (a.width * a.height != b.width * b.height) return a.width * a.height > b.width * b.height;
        return double(a.frameRate.num) / a.frameRate.den > double(b.frameRate.num) / b.frameRate.den;
    });
    return modes;
}

std::vector<std::string> DeviceInputs(const CaptureDevice& device) {
    std::vector<std::string> inputs;
    // The test pattern has two fixed inputs, named by kPatternInputs.
    if (device.testPattern) return {std::begin(kPatternInputs), std::end(kPatternInputs)};
    const int fd = openNode(device.path);
    if (fd < 0) return inputs;
    v4l2_input in{};
    // Input indices are enumerated from 0 until the driver refuses one.
    for (in.index = 0; xioctl(fd, VIDIOC_ENUMINPUT, &in) == 0; ++in.index)
        inputs.emplace_back(reinterpret_cast<const char*>(in.name));
    ::close(fd);
    return inputs;
}

std::vector<CameraControl> DeviceControls(const CaptureDevice& device) {
    std::vector<CameraControl> controls;
    if (device.testPattern) {
        // The test pattern reports fixed ranges; its current value starts at the default.
        controls.push_back({V4L2_CID_BRIGHTNESS, "Brightness", -100, 100, 1, 0, 0});
        controls.push_back({V4L2_CID_CONTRAST, "Contrast", 0, 200, 1, 100, 100});
        return controls;
    }
    const int fd = openNode(device.path);
    if (fd < 0) return controls;
    for (uint32_t id : {uint32_t(V4L2_CID_BRIGHTNESS), uint32_t(V4L2_CID_CONTRAST)}) {
        v4l2_queryctrl q{};
        q.id = id;
        // Skips a control the driver lacks or reports as disabled.
        if (xioctl(fd, VIDIOC_QUERYCTRL, &q) != 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED)) continue;
        // A step of 0 from the driver is raised to 1. The value starts at the default and is
        // replaced by the current setting when the driver can read it.
        CameraControl c{int(id),
                        reinterpret_cast<const char*>(q.name),
                        q.minimum,
                        q.maximum,
                        std::max(1, q.step),
                        q.default_value,
                        q.default_value};
        v4l2_control value{};
        value.id = id;
        if (xioctl(fd, VIDIOC_G_CTRL, &value) == 0) c.value = value.value;
        controls.push_back(std::move(c));
    }
    ::close(fd);
    return controls;
}

// Rates are compared by cross-multiplying in 64 bits, so equal ratios match however they are
// written.
bool DeviceOffers(const std::vector<CameraMode>& modes, int width, int height, Ratio frameRate) {
    if (modes.empty()) return true;
    for (const CameraMode& m : modes)
        if (m.width == width && m.height == height &&
            int64_t(m.frameRate.num) * frameRate.den == int64_t(frameRate.num) * m.frameRate.den)
            return true;
    return false;
}

// A whole rate is printed as an integer and any other rate with two decimals, so 30000/1001 gives
// "640x480, 29.97 fps". A denominator of 0 also prints just the numerator.
std::string ModeText(int width, int height, Ratio frameRate) {
    std::string rate;
    if (frameRate.den == 1 || frameRate.den == 0) {
        rate = std::to_string(frameRate.num);
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", double(frameRate.num) / frameRate.den);
        rate = buf;
    }
    return std::to_string(width) + "x" + std::to_string(height) + ", " + rate + " fps";
}

} // namespace rb::media
