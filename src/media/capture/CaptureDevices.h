#pragma once
// The capture devices of this machine and what each offers: Video4Linux2 cameras by their
// card names, in device order, and, when REELBATCH_TEST_CAMERA=1 is set, "Test pattern", a
// moving picture with a tone made by libavfilter, for machines without a camera
// (REELBATCH_TEST_CAMERA=2 gives a second one, "Test pattern 2").
#include "CameraSettings.h"

#include <string>
#include <vector>

namespace rb::media {

struct CaptureDevice {
    std::string name; // what the devices list shows
    std::string path; // the device node ("/dev/video0"); empty for the test pattern
    bool testPattern = false;
};

struct CameraMode {
    int width = 0, height = 0;
    Ratio frameRate;
};

// A picture control the device's driver offers (brightness, contrast).
struct CameraControl {
    int id = 0;
    std::string name;
    int minimum = 0, maximum = 0, step = 1, defaultValue = 0, value = 0;
};

std::vector<CaptureDevice> ListCaptureDevices();

// The picture modes a device offers, largest first; empty when it cannot be asked.
std::vector<CameraMode> DeviceModes(const CaptureDevice& device);
// Its inputs by name (a TV card's tuner and composite input); one entry for most cameras.
std::vector<std::string> DeviceInputs(const CaptureDevice& device);
// Its brightness and contrast controls, where the driver offers them, with their values now.
std::vector<CameraControl> DeviceControls(const CaptureDevice& device);

// Whether the device offers the mode; an empty mode list (a device that cannot be asked)
// offers every mode.
bool DeviceOffers(const std::vector<CameraMode>& modes, int width, int height, Ratio frameRate);

// The text of a mode as the windows and the command line show it: "640x480, 30 fps".
std::string ModeText(int width, int height, Ratio frameRate);

} // namespace rb::media
