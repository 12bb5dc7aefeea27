cmake_minimum_required(VERSION 3.25)
# qmrace windowed and headless, three frames each, saved with --screenshot:
# both must exit 0 with the same picture, and the windowed run must really
# have had its window (no "no display" line). LAUNCHER (optional) runs the
# windowed qmrace, e.g. under xvfb-run; the environment picks SDL's drivers.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
# The windowed run keeps its memory card in the data folder: here the test's, never the user's.
set(ENV{XDG_DATA_HOME} "${WORKDIR}/data_home")
execute_process(COMMAND ${QMRACE} --headless --data ${DATA} --world i04.bin --frames 3 --screenshot ${WORKDIR}/headless.png
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace --headless failed (${status}):\n${out}\n${err}")
endif()
separate_arguments(launcher UNIX_COMMAND "${LAUNCHER}")
execute_process(COMMAND ${launcher} ${QMRACE} --data ${DATA} --world i04.bin --frames 3 --screenshot ${WORKDIR}/windowed.png
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace windowed failed (${status}):\n${out}\n${err}")
endif()
if(err MATCHES "no display")
  message(FATAL_ERROR "qmrace found no display:\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORKDIR}/headless.png ${WORKDIR}/windowed.png
                RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "the windowed run's picture differs from the headless run's")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
