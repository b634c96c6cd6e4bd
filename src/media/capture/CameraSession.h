#pragma once
// One connection to a capture device: a job's work that reads the device, decodes its
// pictures and hands each out for the preview, and, between StartCapture and StopCapture (or
// the end of the work), writes them with the sound of the default sound input into an AVI.
// The preview goes on while a capture runs.
//
// The AVI is written under a visible temporary name beside the destination and moved onto
// it when the capture stops, so the file that was there stays whole until a new recording
// is complete. It is flushed to the disk every second and its header is written first, so
// a capture cut short (the program killed, the disk full, the device gone) leaves a file
// that plays up to that point: after a failure the part already written is moved onto the
// destination all the same; after a kill it stays under the temporary name.
#include "CameraSettings.h"
#include "CaptureDevices.h"
#include "PreviewImage.h"
#include "jobcontract/Job.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace rb::media {

// Error codes of CameraEvents::error.
enum CaptureErrorCode {
    kCaptureNoDevice = 1,    // no device, or one that cannot be opened
    kCaptureDeviceBusy = 2,  // another program has it
    kCaptureDeviceLost = 3,  // it stopped sending (unplugged)
    kCaptureBadFormat = 4,   // it refuses the picture mode
    kCaptureCannotWrite = 5, // the destination cannot be made or written
    kCaptureDiskFull = 6,
    kCaptureNoSound = 7, // the sound input cannot be opened; the picture is captured alone
    kCaptureFailed = 8,  // anything else
};

struct CaptureResult {
    std::string path;     // the destination
    bool written = false; // the destination holds the capture (all of it, or up to a failure)
    double seconds = 0;
    int64_t frames = 0;
    std::string error; // empty when the capture ended as asked
};

// Called on the thread the job delivers its events to, in order.
struct CameraEvents {
    std::function<void()> frame; // a new picture waits in CameraSession::TakeFrame
    std::function<void(const std::string& path)> captureStarted;
    std::function<void(const CaptureResult&)> captureEnded;
    std::function<void(int code, const std::string& text)> error;
};

class CameraSession {
public:
    CameraSession(CaptureDevice device, CameraSettings settings);
    ~CameraSession();
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

    // The job's work: runs until the run is aborted or the device fails, ending a capture
    // that runs then as StopCapture does. Returns the done event, `done`.
    job::Event Run(job::Run& run, const CameraEvents& events, job::Event done);

    // From any thread. The capture starts with the next picture, in the settings given (the
    // device is opened again first when its mode or input differs). False when one runs.
    bool StartCapture(const std::string& path, const CameraSettings& settings);
    void StopCapture();
    bool Capturing() const;

    // The newest picture, once per `frame` event; nullptr when there is none new.
    std::shared_ptr<const PreviewImage> TakeFrame();
    // The picture mode the device was opened in (0 before the first picture).
    CameraMode OpenMode() const;

    // The name a capture to `destination` is written under until it stops.
    static std::string TemporaryName(const std::string& destination);

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace rb::media
