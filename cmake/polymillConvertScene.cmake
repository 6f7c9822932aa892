# One build step of polymill_add_meshes: converts SCENE into OUTPUT.vertices,
# .faces, .mapping (when MAPPING is true), .objects.json and .trace, with the
# command POLYMILL_OBJECTS. The files are written under other names first and
# take theirs only when the command succeeded, so that a failed step leaves
# none behind for the next build to trust.
cmake_minimum_required(VERSION 3.25)
set(kinds vertices faces)
if(MAPPING)
  list(APPEND kinds mapping)
endif()
set(partial "${OUTPUT}.partial")
cmake_path(GET OUTPUT PARENT_PATH destination)
file(MAKE_DIRECTORY "${destination}")
set(files "")
foreach(kind IN LISTS kinds)
  list(APPEND files "${partial}.${kind}")
endforeach()
set(everything ${kinds} objects.json trace)

# Shows the program's message as it printed it (CMake's own messages reflow their text).
function(discard_and_fail message)
  foreach(kind IN LISTS everything)
    file(REMOVE "${partial}.${kind}" "${OUTPUT}.${kind}")
  endforeach()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${SCENE}: ${message}")
  message(FATAL_ERROR "polymill could not convert ${SCENE}")
endfunction()

# One walk gives the files, the trace and the index, so that all of them are
# of one version of a scene saved while it converts.
execute_process(COMMAND "${POLYMILL_OBJECTS}" --trace "${partial}.trace" "${SCENE}" ${files}
                OUTPUT_FILE "${partial}.objects.json" ERROR_VARIABLE message RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  string(STRIP "${message}" message)
  if(message STREQUAL "")
    set(message "${POLYMILL_OBJECTS}: ${status}")
  endif()
  discard_and_fail("${message}")
endif()
foreach(kind IN LISTS everything)
  file(RENAME "${partial}.${kind}" "${OUTPUT}.${kind}")
endforeach()
