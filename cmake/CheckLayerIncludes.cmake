# Refuses an #include that points up the layers: base sees nothing of ours above it, media
# sees base only, core sees media's public headers and base, cli sees core and media; no
# layer below the windows includes gui/ or app/. Run as a script (cmake -DROOT=dir -P this
# file) at configure time and at every build, so a new include is caught before it links.
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayerIncludes: ROOT (the folder holding src/) is not set")
endif()

# layer folder -> the top folders of src/ it must not include from
set(refused_base  "core/" "media/" "gui/" "cli/" "app/")
set(refused_media "core/" "gui/" "cli/" "app/")
set(refused_core  "gui/" "cli/" "app/")
set(refused_cli   "gui/" "app/")
set(refused_gui   "cli/" "app/")

set(faults "")
foreach(layer base media core cli gui)
  file(GLOB_RECURSE sources "${ROOT}/src/${layer}/*.h" "${ROOT}/src/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" target "${line}")
      foreach(top IN LISTS refused_${layer})
        string(FIND "${target}" "${top}" at)
        if(at EQUAL 0)
          file(RELATIVE_PATH shown "${ROOT}" "${source}")
          string(APPEND faults "  ${shown} includes ${target}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "An include points up the layers (base <- media <- core <- cli, gui):\n${faults}")
endif()
