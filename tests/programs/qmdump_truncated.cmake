cmake_minimum_required(VERSION 3.25)
# qmdump (with OPTION, when given) on the first 1000 bytes of a master file:
# the entry table is whole, the sub-files it names are not, so the file is
# refused with status 1.
file(MAKE_DIRECTORY ${WORKDIR})
set(cut ${WORKDIR}/truncated.bin)
execute_process(COMMAND head -c 1000 ${FILE} OUTPUT_FILE ${cut} RESULT_VARIABLE copied)
if(NOT copied EQUAL 0)
  message(FATAL_ERROR "cannot cut ${FILE}")
endif()
execute_process(COMMAND ${QMDUMP} ${OPTION} ${cut} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "qmdump on a truncated file: status ${status}, expected 1\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT err MATCHES "qmdump: .*truncated.bin: a sub-file passes the end of the file\n$" OR NOT out STREQUAL "")
  message(FATAL_ERROR "qmdump on a truncated file should name the fault and list nothing:\nstdout:\n${out}\nstderr:\n${err}")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
