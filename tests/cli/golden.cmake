# Runs one scenario and compares its trace with the expected one beside it.
get_filename_component(directory ${SCENARIO} DIRECTORY)
get_filename_component(name ${SCENARIO} NAME_WE)
set(expected ${directory}/${name}.trace)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${HOST} --trace ${WORK}/${name}.trace --frames ${WORK}/frames ${SCENARIO}
  WORKING_DIRECTORY ${directory}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "korvane-host exited with ${status}:\n${errors}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${expected} ${WORK}/${name}.trace
  RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "the trace differs from ${expected}; see ${WORK}/${name}.trace "
                      "(after a reviewed change: scripts/refresh-golden.sh)")
endif()
