# Runs korvane-host --validate and checks how it ends:
#   HOST      the program
#   ARGS      its arguments after --validate, separated by |
#   STATUS    the exit status it must end with
#   EXPECT    a regular expression that what it printed (standard output,
#             then standard error) must match
#   WORK      the test's folder, emptied first; WORK/results.xml is given to
#             --junit: with STATUS 0 or 1 it must be well-formed XML (xmllint)
#             with a test case for every check --list names
#   TMPDIR    the temporary folder the validator is given
#   STDOUT    optional: a file standard output goes to instead
#   JUNIT_ERROR  optional: WORK/results.xml must be well-formed and hold the
#             error that the plugin could not be loaded
#   PAGE      optional: a regular expression every failed check's page must
#             match
# Each failed check's "page: PATH" must name a page of its replay.
# It must end within five minutes: a validator that waits on a plugin for
# ever fails here.
string(REPLACE "|" ";" arguments "${ARGS}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(JUNIT ${WORK}/results.xml)
set(ENV{TMPDIR} ${TMPDIR})
set(output_to OUTPUT_VARIABLE output)
if(STDOUT)
  set(output_to OUTPUT_FILE ${STDOUT})
endif()
string(TIMESTAMP started "%s")
execute_process(
  COMMAND ${HOST} --validate --junit ${JUNIT} ${arguments}
  RESULT_VARIABLE status
  ${output_to}
  ERROR_VARIABLE errors
  TIMEOUT 300)
string(TIMESTAMP ended "%s")
math(EXPR took "${ended} - ${started}")
set(printed "${output}${errors}")
message("korvane-host --validate ${arguments}: exit ${status} after about ${took} s\n${printed}")

if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}")
endif()
if(NOT printed MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output does not match: ${EXPECT}")
endif()

# Every failed check's page is where it is said to be, tells which check it
# replays, and never reads as a pass.
string(REGEX MATCHALL "\n  page: [^\n]*" pages "${printed}")
foreach(page ${pages})
  string(REGEX REPLACE "^\n  page: " "" page "${page}")
  if(NOT EXISTS "${page}")
    message(FATAL_ERROR "no page at ${page}")
  endif()
  file(READ "${page}" html)
  if(NOT html MATCHES "<p class=\"preface\">The replay of the validator&#39;s check ")
    message(FATAL_ERROR "${page} does not tell which check it replays")
  endif()
  if(html MATCHES "every expect held" OR html MATCHES "class=\"outcome-ok\"")
    message(FATAL_ERROR "${page} reads as a pass")
  endif()
  if(PAGE AND NOT html MATCHES "${PAGE}")
    message(FATAL_ERROR "${page} does not match: ${PAGE}")
  endif()
endforeach()

if(STATUS EQUAL 0 OR STATUS EQUAL 1 OR JUNIT_ERROR)
  find_program(XMLLINT xmllint)
  if(NOT XMLLINT)
    message(FATAL_ERROR "xmllint is missing (libxml2-utils; scripts/setup.sh installs it)")
  endif()
  execute_process(COMMAND ${XMLLINT} --noout ${JUNIT} RESULT_VARIABLE invalid)
  if(invalid)
    message(FATAL_ERROR "${JUNIT} is not well-formed XML")
  endif()
  if(JUNIT_ERROR)
    file(READ ${JUNIT} junit)
    if(NOT junit MATCHES "<testcase name=\"plugin-library\"[^\n]*>\n      <error message=\"cannot load ")
      message(FATAL_ERROR "${JUNIT} does not tell that the plugin could not be loaded")
    endif()
  endif()
  execute_process(COMMAND ${HOST} --validate --list OUTPUT_VARIABLE listed)
  string(REGEX MATCHALL "(^|\n)[a-z-]+" names "${listed}")
  file(READ ${JUNIT} junit)
  foreach(name ${names})
    string(STRIP "${name}" name)
    if(NOT junit MATCHES "<testcase name=\"${name}\"")
      message(FATAL_ERROR "${JUNIT} has no test case for the check ${name}")
    endif()
  endforeach()
endif()
