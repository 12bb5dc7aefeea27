# cmake -DBUILD=DIR -P optimised_programs_current.cmake: the optimised build DIR's qmrace, qmbuild
# and game_races exist and its build has nothing to remake for them (ninja's dry run), so that the
# tests that run them answer for the sources as they are.
foreach(program game/qmrace tools/qmbuild/qmbuild bench/game_races)
  if(NOT EXISTS ${BUILD}/${program})
    message(FATAL_ERROR "${BUILD}/${program} does not exist: build it (cmake --build ${BUILD}) or configure this tree without QM_OPTIMISED_BUILD")
  endif()
endforeach()
if(NOT EXISTS ${BUILD}/build.ninja)
  message(FATAL_ERROR "${BUILD} is not a Ninja build: its programs cannot be checked for being current")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target qmrace qmbuild game_races -- -n
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "no work to do")
  message(FATAL_ERROR "${BUILD}'s qmrace, qmbuild or game_races is older than its sources: rebuild them (cmake --build ${BUILD})\n${out}")
endif()
