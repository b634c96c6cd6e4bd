# Runs the include check on small trees: each include that points up is refused and named,
# and includes that point down pass.
function(check_tree name expect_refused)
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  foreach(pair IN LISTS ARGN)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 file)
    list(GET parts 1 include)
    file(WRITE ${root}/src/${file} "#pragma once\n#include \"${include}\"\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
    RESULT_VARIABLE result ERROR_VARIABLE said)
  if(expect_refused)
    if(result EQUAL 0)
      message(FATAL_ERROR "${name}: an include pointing up was let through")
    endif()
    foreach(pair IN LISTS ARGN)
      string(REPLACE "=" ";" parts "${pair}")
      list(GET parts 0 file)
      string(FIND "${said}" "src/${file} includes" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${name}: src/${file} is not named in:\n${said}")
      endif()
    endforeach()
  elseif(NOT result EQUAL 0)
    message(FATAL_ERROR "${name}: includes pointing down were refused:\n${said}")
  endif()
endfunction()

check_tree(down FALSE
  "core/run/A.cpp=media/probe/MediaProbe.h" "cli/B.cpp=core/lists/ItemsList.h"
  "gui/C.cpp=core/run/RunMachine.h" "media/D.cpp=jobcontract/Job.h" "base/E.cpp=QString")
check_tree(up TRUE
  "cli/A.cpp=gui/capture/cWave.h" "core/B.h=gui/app/frmMain.h" "media/C.cpp=core/files/FileHelpers.h"
  "media/D.cpp=gui/play/MoviePlayer.h" "base/E.cpp=core/ownerthread/OwnerJob.h" "gui/F.cpp=cli/CliApp.h")
