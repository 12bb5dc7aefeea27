cmake_minimum_required(VERSION 3.25)
# qmrace's first pictures: a race's first 110, through the camera sweep to the
# countdown's first card, saved with --screenshot and recorded with
# --gs-capture; the card must show in the middle of the picture, and qmgs must
# replay the capture to the same PNG.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(COMMAND ${QMRACE} --headless --data ${DATA} --world i04.bin --frames 110 --screenshot ${WORKDIR}/out.png
                        --gs-capture ${WORKDIR}/run.qmgs
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace failed (${status}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${CHECK} ${WORKDIR}/out.png RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the screenshot shows no start card: ${err}")
endif()
execute_process(COMMAND ${QMGS} ${WORKDIR}/run.qmgs --screen ${WORKDIR}/replay.png
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmgs failed (${status}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORKDIR}/out.png ${WORKDIR}/replay.png RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "qmgs's replay of the capture differs from qmrace's screenshot")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
