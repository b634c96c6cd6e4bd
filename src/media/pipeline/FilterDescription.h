#pragma once
// Inside rb_media only, and free of libav's types: what a filter graph is made of, as plain
// values that a caller builds in code (the converter's picture and sound chains, the effects
// script reader, the preview player) rather than as a filter text spliced together.
//
// A graph is a list of chains. A chain reads from the labelled ends named in `inputs`, runs
// its filters one after the other and writes to the labels in `outputs`. A label is either
// one of the graph's inputs or outputs (FilterGraph::AddVideoInput, AddOutput, ...) or joins
// one chain's output to another chain's input. A chain's labels go to the pads of its first
// filter (inputs) and of its last filter (outputs) in order; left as they are, a chain reads
// "in" and writes "out", which is all the common case of one source and one result needs.
#include "media/av/MediaInternal.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rb::media {

struct FilterStep {
    std::string filter; // libavfilter's name: "scale", "pad", "aresample"
    // Named arguments, in order: {"w", "640"}, {"h", "360"}.
    std::vector<std::pair<std::string, std::string>> args;

    FilterStep() = default;
    explicit FilterStep(std::string name) : filter(std::move(name)) {}
    FilterStep& Arg(std::string name, std::string value) {
        args.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    FilterStep& Arg(std::string name, const char* value) { return Arg(std::move(name), std::string(value)); }
    FilterStep& Arg(std::string name, int64_t value) { return Arg(std::move(name), std::to_string(value)); }
    FilterStep& Arg(std::string name, int value) { return Arg(std::move(name), std::to_string(value)); }
};

struct FilterChain {
    std::vector<std::string> inputs{"in"};
    std::vector<FilterStep> steps;
    std::vector<std::string> outputs{"out"};

    FilterChain& Add(FilterStep step) {
        steps.push_back(std::move(step));
        return *this;
    }
    FilterChain& Add(std::vector<FilterStep> more) {
        for (FilterStep& s : more)
            steps.push_back(std::move(s));
        return *this;
    }
};

struct FilterDescription {
    std::vector<FilterChain> chains;

    FilterDescription() = default;
    FilterDescription(FilterChain chain) { chains.push_back(std::move(chain)); }

    // The description in libavfilter's text form ("[in]scale=w=640:h=360[out]"), for messages
    // and logs; the graph is never built from it.
    std::string Text() const {
        std::string text;
        for (const FilterChain& c : chains) {
            if (!text.empty()) text += ";";
            for (const std::string& l : c.inputs)
                text += "[" + l + "]";
            for (size_t i = 0; i < c.steps.size(); ++i) {
                if (i) text += ",";
                text += c.steps[i].filter;
                for (size_t a = 0; a < c.steps[i].args.size(); ++a)
                    text += (a ? ":" : "=") + c.steps[i].args[a].first + "=" + c.steps[i].args[a].second;
            }
            for (const std::string& l : c.outputs)
                text += "[" + l + "]";
        }
        return text;
    }
};

} // namespace rb::media
