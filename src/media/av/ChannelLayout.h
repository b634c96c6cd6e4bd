#pragma once
// Inside rb_media only: an AVChannelLayout that frees what it owns (a custom channel map), so
// that no path out of a function, an out-of-memory one included, leaves a layout behind.
#include "Libav.h"

#include <string>
#include <utility>

namespace rb::media::av {

class ChannelLayout {
public:
    ChannelLayout() = default;
    explicit ChannelLayout(const AVChannelLayout& from) { av_channel_layout_copy(&m_layout, &from); }
    ChannelLayout(const ChannelLayout& other) : ChannelLayout(other.m_layout) {}
    ChannelLayout(ChannelLayout&& other) noexcept
        : m_layout(std::exchange(other.m_layout, AVChannelLayout{})) {}
    ChannelLayout& operator=(ChannelLayout other) noexcept {
        std::swap(m_layout, other.m_layout);
        return *this;
    }
    ~ChannelLayout() { av_channel_layout_uninit(&m_layout); }

    // The usual layout of a number of channels (mono, stereo, 5.1, ...).
    static ChannelLayout Default(int channels) {
        ChannelLayout l;
        av_channel_layout_default(&l.m_layout, channels);
        return l;
    }
    // The layout itself when its channels are named, else the usual one of as many channels.
    static ChannelLayout Named(const AVChannelLayout& from) {
        if (from.order == AV_CHANNEL_ORDER_UNSPEC || from.order == AV_CHANNEL_ORDER_CUSTOM)
            return Default(from.nb_channels);
        return ChannelLayout(from);
    }

    const AVChannelLayout& get() const { return m_layout; }
    AVChannelLayout* ptr() { return &m_layout; }
    int Channels() const { return m_layout.nb_channels; }
    // "stereo", "5.1(side)": the form the filters take.
    std::string Describe() const {
        char buf[128] = {};
        av_channel_layout_describe(&m_layout, buf, sizeof buf);
        return buf;
    }

private:
    AVChannelLayout m_layout{};
};

} // namespace rb::media::av
