#pragma once
// Included first by every header of rb_media that is not one of its public headers (the ones
// listed in src/media/CMakeLists.txt). Those headers speak libav's types, which nothing above
// the media layer may see: only rb_media, and the media layer's own tests, build with
// REELBATCH_MEDIA_INTERNAL.
#ifndef REELBATCH_MEDIA_INTERNAL
#error "This header is internal to the media layer; include its public headers (media/convert, media/probe)."
#endif
