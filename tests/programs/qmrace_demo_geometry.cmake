cmake_minimum_required(VERSION 3.25)
# qmrace --demo-geometry: three frames saved with --screenshot; the picture must
# show the cube's unlit top (ambient 20, 20, 20), a face lit by light 0 and
# tiles of the instanced grid in their own colours (10k, 255 - 10k, 40).
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(COMMAND ${QMRACE} --headless --data ${DATA} --demo-geometry --frames 3 --screenshot ${WORKDIR}/geo.png
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace --demo-geometry failed (${status}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${CHECK} ${WORKDIR}/geo.png 640 448 20,20,20 0,0,128 0,255,40 120,135,40 240,15,40
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the demo's picture lacks a cube or tile colour: ${err}")
endif()

# A disc without the models, and one whose cube is cut short: status 1 and a line each.
file(COPY ${DATA}/ DESTINATION ${WORKDIR}/disc)
file(WRITE ${WORKDIR}/disc/DEBUG/CUBE.GEO "shorter than a block header")
execute_process(COMMAND ${QMRACE} --headless --data ${WORKDIR}/disc --demo-geometry --frames 1
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "the geometry block 'DEBUG.CUBE.GEO' is damaged")
  message(FATAL_ERROR "a short cube gave status ${status}:\n${err}")
endif()
file(REMOVE_RECURSE ${WORKDIR}/disc/DEBUG)
execute_process(COMMAND ${QMRACE} --headless --data ${WORKDIR}/disc --demo-geometry --frames 1
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "cannot load the geometry block 'DEBUG.CUBE.GEO'")
  message(FATAL_ERROR "a disc without the models gave status ${status}:\n${err}")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
