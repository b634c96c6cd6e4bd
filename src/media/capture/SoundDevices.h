#pragma once
// The sound input devices of this machine, numbered once for the audio recorder and the camera:
// the sound server's inputs (PulseAudio, or PipeWire's PulseAudio service) in the server's
// order, without the monitors of its outputs; when no server answers, the capture devices of
// ALSA's sound cards. Number -1 stands for the system's default input.
#include <memory>
#include <string>
#include <vector>

namespace rb::media {

enum class SoundBackend { Pulse, Alsa };

struct SoundDevice {
    std::string name; // what the lists show ("Microphone")
    std::string id;   // the server's or ALSA's name for it; empty: the system's default input
    SoundBackend backend = SoundBackend::Pulse;
    bool isDefault = false; // the input the system records from when none is chosen
    int channels = 0;       // how many channels the device itself has
};

std::vector<SoundDevice> ListSoundInputs();

// The device that number `number` of `devices` stands for (-1: the default one, else the
// first); false when there is none.
bool PickSoundInput(const std::vector<SoundDevice>& devices, int number, SoundDevice* chosen);

// Whether one device is still among the inputs, asked often while it records: over one
// connection to the sound server kept open, since connecting costs far more than asking. Used
// on one thread.
class SoundDeviceWatch {
public:
    explicit SoundDeviceWatch(SoundDevice device);
    ~SoundDeviceWatch();
    SoundDeviceWatch(const SoundDeviceWatch&) = delete;
    SoundDeviceWatch& operator=(const SoundDeviceWatch&) = delete;
    // False once the device is gone, or the server with it.
    bool Present();

private:
    struct Connection;
    SoundDevice m_device;
    std::unique_ptr<Connection> m_server; // none for an ALSA device, or when no server answered
};

} // namespace rb::media
