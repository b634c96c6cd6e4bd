/*
 * Lists the machine's sound inputs by asking a PulseAudio-protocol server over a private blocking
 * main loop, and falls back to libavdevice's ALSA listing when no server becomes ready or answers
 * in time. listPulse connects without starting a server, waits for the ready state, then sends a
 * server-info request and a source-list request that share one PulseListing; each request's last
 * callback lowers the pending count, and the loop runs until it reaches zero or the deadline
 * passes. SoundDeviceWatch keeps one such connection open and asks for a single source by name on
 * each Present call; without a connection it reads the whole list again. PickSoundInput turns a
 * user's number into a device.
 */
#include "SoundDevices.h"

#include "media/av/Libav.h"

extern "C" {
#include <libavdevice/avdevice.h>
}
#include <pulse/pulseaudio.h>

#include <chrono>
#include <mutex>

namespace rb::media {

namespace {

// A server that does not answer within this long counts as none.
constexpr auto kServerWait = std::chrono::seconds(2);

// Shared by both callbacks of one listing: listPulse sets pending to 2, one for each request, and
// failed marks a source list that ended in an error.
struct PulseListing {
    std::vector<SoundDevice> devices;
    std::string defaultName;
    int pending = 0; // the answers still to come
    bool failed = false;
};

// Called once per server-info request; pending drops even when info is null, so a missing answer
// still ends the wait. The default source name is later matched against each device's id.
void onServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* l = static_cast<PulseListing*>(data);
    if (info && info->default_source_name) l->defaultName = info->default_source_name;
    --l->pending;
}

// Called once per source with eol 0, then once more with eol positive at the end or negative on an
// error; only that last call lowers pending.
void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* l = static_cast<PulseListing*>(data);
    if (eol < 0) l->failed = true;
    if (eol != 0) {
        --l->pending;
        return;
    }
    // What an output plays is not an input one records from.
    if (!info || info->monitor_of_sink != PA_INVALID_INDEX) return;
    SoundDevice d;
    d.id = info->name ? info->name : "";
    // A null or empty description falls back to the id, so no listed device has an empty name
    // while it has an id.
    d.name = info->description && *info->description ? info->description : d.id;
    d.backend = SoundBackend::Pulse;
    d.channels = info->sample_spec.channels;
    l->devices.push_back(std::move(d));
}

// Runs the loop until `done` or the deadline; false at the deadline.
template <class Done> bool iterateUntil(pa_mainloop* loop, Done done) {
    // The deadline is fixed on entry, so the two seconds bound the whole wait, not each poll.
    const auto deadline = std::chrono::steady_clock::now() + kServerWait;
    while (!done()) {
        // The time left becomes prepare's timeout, so poll wakes at the deadline even if the
        // server stays silent; 1.5 s left gives 1500000 µs, and the most it can be, 2000000, fits
        // an int.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // A failure of any of the three loop steps ends the wait as if the deadline had passed.
        if (pa_mainloop_prepare(loop, int(left.count())) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

// The server's inputs; false when no server answers.
bool listPulse(std::vector<SoundDevice>* out) {
    // From here on the loop is freed at the end of every path.
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return false;
    pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "Reelbatch");
    bool ok = false;
    // Never starts a server: looking at the devices leaves the machine as it was.
    if (ctx && pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
        iterateUntil(loop,
                     [&] {
                         const pa_context_state_t s = pa_context_get_state(ctx);
                         // The wait ends on ready or on a failed or terminated state; the state is
                         // checked again below because both end it.
                         return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
                     }) &&
        pa_context_get_state(ctx) == PA_CONTEXT_READY) {
        PulseListing l;
        l.pending = 2;
        pa_operation* a = pa_context_get_server_info(ctx, onServerInfo, &l);
        pa_operation* b = pa_context_get_source_info_list(ctx, onSourceInfo, &l);
        // A null operation means the request was never sent; success needs both final callbacks
        // and no error from the source list.
        if (a && b &&
            iterateUntil(loop,
                         [&] { return l.pending == 0 || !PA_CONTEXT_IS_GOOD(pa_context_get_state(ctx)); }) &&
            l.pending == 0 && !l.failed) {
            // Only an id equal to the server's default source is marked; when none matches, no
            // device is default.
            for (SoundDevice& d : l.devices)
                d.isDefault = d.id == l.defaultName;
            *out = std::move(l.devices);
            ok = true;
        }
        // Operations still running at the deadline are cancelled so that their callbacks cannot
        // write into `l` after this block ends.
        if (a) {
            if (pa_operation_get_state(a) == PA_OPERATION_RUNNING) pa_operation_cancel(a);
            pa_operation_unref(a);
        }
        if (b) {
            if (pa_operation_get_state(b) == PA_OPERATION_RUNNING) pa_operation_cancel(b);
            pa_operation_unref(b);
        }
    }
    // The context is disconnected and released before the loop it was made on is freed.
    if (ctx) {
        pa_context_disconnect(ctx);
        pa_context_unref(ctx);
    }
    pa_mainloop_free(loop);
    return ok;
}

// The capture devices of ALSA's sound cards, each once, through the plug layer that takes any
// rate and channel count. ALSA's other names (null, the rate converters, the sound servers'
// own plugins) are no devices of this machine.
std::vector<SoundDevice> listAlsa() {
    std::vector<SoundDevice> devices;
    av::InitLibav();
    static std::once_flag once;
    // The static once_flag registers libavdevice's devices once per process, however many listings
    // run.
    std::call_once(once, [] { avdevice_register_all(); });
    const AVInputFormat* alsa = av_find_input_format("alsa");
    AVDeviceInfoList* list = nullptr;
    if (alsa && avdevice_list_input_sources(alsa, nullptr, nullptr, &list) >= 0 && list) {
        for (int i = 0; i < list->nb_devices; ++i) {
            const AVDeviceInfo* info = list->devices[i];
            const std::string id = info->device_name ? info->device_name : "";
            // rfind with position 0 tests only for the "plughw:" prefix; other ALSA names are
            // skipped.
            if (id.rfind("plughw:", 0) != 0) continue;
            SoundDevice d;
            d.id = id;
            d.name = info->device_description ? info->device_description : id;
            // The description is cut at its first newline; with none, find gives npos and the
            // whole text stays.
            d.name = d.name.substr(0, d.name.find('\n'));
            d.backend = SoundBackend::Alsa;
            // The first plughw device listed becomes the default.
            d.isDefault = devices.empty();
            // Two channels are assumed, as the plug layer converts to what is asked.
            d.channels = 2;
            devices.push_back(std::move(d));
        }
    }
    avdevice_free_list_devices(&list);
    return devices;
}

} // namespace

// The ALSA list is read only when listPulse fails; it may be empty.
std::vector<SoundDevice> ListSoundInputs() {
    std::vector<SoundDevice> devices;
    if (listPulse(&devices)) return devices;
    return listAlsa();
}

// Owns a loop and a context made on it; the destructor releases the context before the loop.
struct SoundDeviceWatch::Connection {
    pa_mainloop* loop = nullptr;
    pa_context* ctx = nullptr;
    ~Connection() {
        if (ctx) {
            pa_context_disconnect(ctx);
            pa_context_unref(ctx);
        }
        if (loop) pa_mainloop_free(loop);
    }
    bool good() const { return ctx && PA_CONTEXT_IS_GOOD(pa_context_get_state(ctx)); }
};

// Any early return leaves m_server null, so Present lists devices instead; the unique_ptr frees
// whatever was made so far.
SoundDeviceWatch::SoundDeviceWatch(SoundDevice device) : m_device(std::move(device)) {
    if (m_device.backend != SoundBackend::Pulse) return;
    auto c = std::make_unique<Connection>();
    if (!(c->loop = pa_mainloop_new())) return;
    c->ctx = pa_context_new(pa_mainloop_get_api(c->loop), "Reelbatch");
    if (!c->ctx || pa_context_connect(c->ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
    const bool ready = iterateUntil(c->loop, [&] {
        const pa_context_state_t s = pa_context_get_state(c->ctx);
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (ready && pa_context_get_state(c->ctx) == PA_CONTEXT_READY) m_server = std::move(c);
}

SoundDeviceWatch::~SoundDeviceWatch() = default;

bool SoundDeviceWatch::Present() {
    if (!m_server) {
        // An ALSA card, or a server that did not answer at the start: the whole list is read.
        for (const SoundDevice& d : ListSoundInputs())
            if (d.id == m_device.id) return true;
        return false;
    }
    // Lives on this stack frame; the callback writes into it through the data pointer.
    struct Answer {
        bool done = false, found = false;
    } answer;
    pa_operation* op = pa_context_get_source_info_by_name(
        m_server->ctx, m_device.id.c_str(),
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            auto* a = static_cast<Answer*>(data);
            if (eol == 0 && info) a->found = true;
            if (eol != 0) a->done = true; // the end of the answer, or no source of that name
        },
        &answer);
    if (!op) return false;
    // The deadline result is not used: answer.done alone tells whether the server answered.
    iterateUntil(m_server->loop, [&] { return answer.done || !m_server->good(); });
    // A query still running at the deadline is cancelled so that its callback cannot reach
    // `answer` after the return.
    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
    pa_operation_unref(op);
    // A found device still counts as gone when the connection failed during the query.
    return answer.done && answer.found && m_server->good();
}

// With three devices, number 3 or more gives false, 1 gives the second, and any negative number
// gives the last device marked default, else the first.
bool PickSoundInput(const std::vector<SoundDevice>& devices, int number, SoundDevice* chosen) {
    if (devices.empty() || number >= int(devices.size())) return false;
    if (number >= 0) {
        *chosen = devices[size_t(number)];
        return true;
    }
    *chosen = devices.front();
    for (const SoundDevice& d : devices)
        if (d.isDefault) *chosen = d;
    return true;
}

} // namespace rb::media
