/*
 * Picks the index of one stream of a given kind by score. A default-marked stream gets 2^40 added,
 * and picture area (video) or channel count (audio) adds the rest. Other kinds score only by their
 * default mark.
 */
#include "StreamChoice.h"

namespace rb::media::av {

int MainStream(const AVFormatContext* ic, AVMediaType type) {
    int best = -1;
    int64_t bestScore = -1;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* st = ic->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type != type) continue;
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        if (!avcodec_find_decoder(par->codec_id)) continue;
        int64_t size = 0;
        if (type == AVMEDIA_TYPE_VIDEO) {
            if (par->width <= 0 || par->height <= 0) continue;
            size = int64_t(par->width) * par->height;
        } else if (type == AVMEDIA_TYPE_AUDIO) {
            if (par->ch_layout.nb_channels <= 0 || par->sample_rate <= 0) continue;
            size = par->ch_layout.nb_channels;
        }
        // Example: a default 720x576 stream scores 2^40 + 414720 and beats an unmarked 1920x1080
        // one at 2073600. On equal scores the earlier stream stays, since only a strictly greater
        // score replaces it.
        const int64_t score = ((st->disposition & AV_DISPOSITION_DEFAULT) ? (int64_t(1) << 40) : 0) + size;
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace rb::media::av
