cmake_minimum_required(VERSION 3.25)
# Runs PROGRAM with ARGS; checks its exit status and that stdout/stderr match
# the given regular expressions.
set(args ${ARGS})
# A run without --headless keeps its memory card in the data folder: here the test's, never the user's.
set(ENV{XDG_DATA_HOME} "${WORKDIR}/data_home")
execute_process(COMMAND ${PROGRAM} ${args}
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${status}" STREQUAL "${STATUS}")
  message(FATAL_ERROR "${PROGRAM} ${args}: status ${status}, expected ${STATUS}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(STDOUT AND NOT out MATCHES "${STDOUT}")
  message(FATAL_ERROR "${PROGRAM} ${args}: stdout does not match '${STDOUT}':\n${out}")
endif()
if(STDERR AND NOT err MATCHES "${STDERR}")
  message(FATAL_ERROR "${PROGRAM} ${args}: stderr does not match '${STDERR}':\n${err}")
endif()
