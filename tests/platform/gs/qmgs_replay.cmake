cmake_minimum_required(VERSION 3.25)
# The capture a GS test writes, replayed by qmgs: the screen it saves must be
# the test's own picture byte for byte, and its log must name what drew.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E env QM_GS_SAMPLE_DIR=${WORKDIR}
                        ${TESTS} --gtest_filter=GsCaptureTest.WritesTheSampleForQmgs
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORKDIR}/gs_sample.qmgs)
  message(FATAL_ERROR "the sample capture was not written (${status}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${QMGS} ${WORKDIR}/gs_sample.qmgs --screen ${WORKDIR}/screen.png
                        --buffer 13440,1,0,0,0,64,64 ${WORKDIR}/texture.png
                        --buffer 0x1180,10,0x31,0,0,640,448 ${WORKDIR}/depth.png --log
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmgs failed (${status}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORKDIR}/screen.png ${WORKDIR}/gs_sample_expected.png
                RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "qmgs --screen differs from the test's own picture")
endif()
foreach(f texture.png depth.png)
  if(NOT EXISTS ${WORKDIR}/${f})
    message(FATAL_ERROR "qmgs --buffer wrote no ${f}")
  endif()
endforeach()
foreach(line "transfer path 3 chain 1 program 0 dbp 0x3480 dpsm 0x00 size 64x64"
             "primitive path 1 chain 2 program 5 prim 0x116 context 1 tbp0 0x3480 psm 0x00 cbp 0x0000 pixels 65536"
             "primitive path 2 chain 2 program 6")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "qmgs --log lacks '${line}':\n${out}")
  endif()
endforeach()
