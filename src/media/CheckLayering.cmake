# Proves at configure time that the layers above see the media layer's public headers and none
# of its internal ones: a file compiled with what a core-level file sees (the src root, the
# media layer's public root and FFmpeg's own include folders) compiles with every public
# header, and does not compile with an internal one.
set(check_dir ${CMAKE_CURRENT_BINARY_DIR}/layering)
set(seen_from_above ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/base ${RB_MEDIA_PUBLIC_ROOT} ${FFMPEG_INCLUDE_DIRS})

set(public_source "")
foreach(header IN LISTS RB_MEDIA_PUBLIC_HEADERS)
  string(APPEND public_source "#include \"media/${header}\"\n")
endforeach()
file(WRITE ${check_dir}/public.cpp "${public_source}int main() { return 0; }\n")
file(WRITE ${check_dir}/internal.cpp "#include \"media/av/Libav.h\"\nint main() { return 0; }\n")

try_compile(rb_media_public_compiles ${check_dir}/public-build ${check_dir}/public.cpp
  CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${seen_from_above}"
  CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
  OUTPUT_VARIABLE public_output)
if(NOT rb_media_public_compiles)
  message(FATAL_ERROR "The media layer's public headers do not compile on their own:\n${public_output}")
endif()
try_compile(rb_media_internal_compiles ${check_dir}/internal-build ${check_dir}/internal.cpp
  CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${seen_from_above}"
  CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
  OUTPUT_VARIABLE internal_output)
if(rb_media_internal_compiles)
  message(FATAL_ERROR "An internal header of the media layer compiles from above it: "
    "its headers must start with media/av/MediaInternal.h.")
endif()
string(FIND "${internal_output}" "internal to the media layer" guard_spoke)
if(guard_spoke EQUAL -1)
  message(FATAL_ERROR "The check of the media layer's internal headers failed for another reason:\n"
    "${internal_output}")
endif()
message(STATUS "Media layer: public headers only above it")
