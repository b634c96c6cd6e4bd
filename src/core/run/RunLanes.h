#pragma once
// The lanes of a run: the conversion controls a stage converts on side by side, up to "items
// converted at once" of them, each working on one step of the stage. Lane 0 is the control the
// run was made with; the others are made when a stage first needs them and kept for the next.
// A stage that does not convert side by side uses lane 0 alone.
#include "core/convert/ConvertPort.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rb::run {

class RunLanes {
public:
    enum class Phase { Between, Opening, Converting };
    // A conversion control and the step it works on.
    struct Lane {
        ConvertPort* port = nullptr;
        std::unique_ptr<ConvertPort> own;
        int step = 0; // from 1 within the stage; 0 when free
        Phase phase = Phase::Between;
        bool failed = false;      // the conversion under way reported an error
        int failedCode = 0;       // and its code
        bool replaceNext = false; // the current step may replace the file at its name
        int percent = 0;
        int processed = 0;
        int sourceSeconds = 0;
        QString label;
    };
    // Makes the control of lane `lane` (from 1); none when there is none to make.
    using Maker = std::function<std::unique_ptr<ConvertPort>(int lane)>;

    explicit RunLanes(ConvertPort& first);
    ~RunLanes();

    // How many conversions of a stage run together: `setting`, or for Auto (0) one at a time
    // when the output has a picture (its encoder uses every core already) and as many as there
    // are cores when it is sound only.
    static int ItemsAtOnceFor(int setting, const std::optional<ControlSettings>& control);

    // The lanes the stage uses.
    int width() const { return m_width; }
    // The stage uses lane 0 alone.
    void narrow() { m_width = 1; }
    // The stage uses `want` lanes, each given `settings`; those it lacks are made with `make`,
    // and it goes with fewer when one cannot be made.
    void widen(int want, const std::optional<ControlSettings>& settings, const Maker& make);

    Lane& first() { return *m_lanes.front(); }
    const Lane& first() const { return *m_lanes.front(); }
    // Lane `index` of those made; none when there is no such lane.
    Lane* find(int index);
    // Lane `index` of those the stage uses.
    Lane& at(int index) { return *m_lanes[size_t(index)]; }
    const Lane& at(int index) const { return *m_lanes[size_t(index)]; }

    // Lanes of the stage with a step, and the percents done between them.
    int busy() const;
    int percents() const;
    // The lane works on the earliest step under way: the current label and bar show it.
    bool leads(const Lane& lane) const;

    // Every lane made: free, between steps (a run starts or ends).
    void freeAll();
    // Stops every lane that is opening or converting.
    void stopAll();
    // A new run: besides freeAll, no lane may replace a file and none has processed anything.
    void reset();

private:
    std::vector<std::unique_ptr<Lane>> m_lanes;
    int m_width = 1;
};

} // namespace rb::run
