# cmake -DBUILD=DIR -P optimised_qmrace_current.cmake: the optimised build DIR's qmrace exists and
# its build has nothing to remake for it (ninja's dry run), so that the long race tests that run it
# answer for the sources as they are.
if(NOT EXISTS ${BUILD}/game/qmrace)
  message(FATAL_ERROR "${BUILD}/game/qmrace does not exist: build it (cmake --build ${BUILD} --target qmrace) or configure this tree without QM_OPTIMISED_BUILD")
endif()
if(NOT EXISTS ${BUILD}/build.ninja)
  message(FATAL_ERROR "${BUILD} is not a Ninja build: its qmrace cannot be checked for being current")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target qmrace -- -n
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "no work to do")
  message(FATAL_ERROR "${BUILD}/game/qmrace is older than its sources: rebuild it (cmake --build ${BUILD} --target qmrace)\n${out}")
endif()
