/*
 * Lane 0 points at the control passed in; the other lanes own the controls their Maker gave.
 * m_width counts the lanes the stage uses, and busy, percents and leads look only at those.
 */
#include "RunLanes.h"

#include "core/scenarios/FormatTable.h"

#include <QThread>

namespace rb::run {

// Lane 0 owns nothing: its control belongs to whoever made the run.
RunLanes::RunLanes(ConvertPort& first) {
    auto lane = std::make_unique<Lane>();
    lane->port = &first;
    m_lanes.push_back(std::move(lane));
}

RunLanes::~RunLanes() = default;

int RunLanes::ItemsAtOnceFor(int setting, const std::optional<ControlSettings>& control) {
    // Any positive setting is taken as it is.
    if (setting > 0) return setting;
    // Without settings to tell, a picture is assumed.
    if (!control) return 1;
    const OutputFormatEntry* format = OutputFormatAt(control->OutputFormat);
    const VideoCodecEntry* codec = VideoCodecAt(control->VideoCodec);
    // A null entry counts as a picture, so an unknown format and codec give one lane.
    const bool soundOnly = (format && format->audioOnly) || (codec && codec->choice == CodecChoice::Empty);
    return soundOnly ? qMax(1, QThread::idealThreadCount()) : 1;
}

void RunLanes::widen(int want, const std::optional<ControlSettings>& settings, const Maker& make) {
    m_width = want;
    // Lane 0 is left alone; lanes already made are reused and given the settings again.
    for (int i = 1; i < m_width; ++i) {
        if (size_t(i) >= m_lanes.size()) {
            auto lane = std::make_unique<Lane>();
            lane->own = make ? make(i) : nullptr;
            lane->port = lane->own.get();
            if (!lane->port) { // no control for it: the stage goes with the lanes it has
                // With want 4 and no control made for lane 2, the stage uses lanes 0 and 1.
                m_width = i;
                break;
            }
            m_lanes.push_back(std::move(lane));
        }
        if (settings) m_lanes[size_t(i)]->port->ApplySettings(*settings);
    }
}

RunLanes::Lane* RunLanes::find(int index) {
    if (index < 0 || size_t(index) >= m_lanes.size()) return nullptr;
    return m_lanes[size_t(index)].get();
}

int RunLanes::busy() const {
    int n = 0;
    for (int i = 0; i < m_width; ++i)
        if (at(i).step != 0) ++n;
    return n;
}

int RunLanes::percents() const {
    int sum = 0;
    for (int i = 0; i < m_width; ++i)
        if (at(i).step != 0) sum += at(i).percent;
    return sum;
}

bool RunLanes::leads(const Lane& lane) const {
    // With steps 3 and 5 under way, the lane on step 3 leads; free lanes (step 0) are not
    // compared.
    if (m_width <= 1) return true;
    for (int i = 0; i < m_width; ++i) {
        const int other = at(i).step;
        if (other != 0 && other < lane.step) return false;
    }
    return true;
}

void RunLanes::freeAll() {
    // Every lane made is freed, not only those of the stage; replaceNext and processed are kept.
    for (auto& lane : m_lanes) {
        lane->step = 0;
        lane->phase = Phase::Between;
    }
}

void RunLanes::stopAll() {
    // Each opening gives its SourceOpened, each conversion its done event: the run hears of
    // every lane's end.
    for (auto& lane : m_lanes)
        if (lane->phase == Phase::Opening || lane->phase == Phase::Converting) lane->port->Abort();
}

void RunLanes::reset() {
    for (auto& lane : m_lanes) {
        lane->step = 0;
        lane->phase = Phase::Between;
        lane->replaceNext = false;
        lane->processed = 0;
    }
}

} // namespace rb::run
