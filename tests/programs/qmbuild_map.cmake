cmake_minimum_required(VERSION 3.25)
# qmbuild --map as a new user runs it, in an empty folder: "--map i04 i04.png"
# writes a 448 x 448 PNG (one pixel per grid cell of the 2 x 2-tile stadium),
# "--map o05 o05.png" an 896 x 896 one (a grown 4 x 4 outdoor world),
# and an unknown code is named, with status 1 and no file.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
foreach(case "i04;000001c0000001c0" "o05;0000038000000380")
  list(GET case 0 code)
  list(GET case 1 size)
  execute_process(COMMAND ${PROGRAM} --map ${code} ${code}.png WORKING_DIRECTORY ${WORKDIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT EXISTS ${WORKDIR}/${code}.png)
    message(FATAL_ERROR "--map ${code}: status ${status}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  # The PNG signature, then the header chunk's width and height.
  file(READ ${WORKDIR}/${code}.png head HEX LIMIT 24)
  string(SUBSTRING "${head}" 32 16 wh)
  if(NOT head MATCHES "^89504e470d0a1a0a" OR NOT wh STREQUAL size)
    message(FATAL_ERROR "--map ${code}: not a PNG of the expected size (${head})")
  endif()
endforeach()
execute_process(COMMAND ${PROGRAM} --map x99 x99.png WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "^qmbuild: unknown track code 'x99' \\(known: b01, [^\n]*\\)\n$"
   OR EXISTS ${WORKDIR}/x99.png)
  message(FATAL_ERROR "--map x99: status ${status}\nstdout:\n${out}\nstderr:\n${err}")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
