cmake_minimum_required(VERSION 3.25)
# qmrace --players 2 headless on o01 for FRAMES pictures, twice: status 0 and
# byte-identical screenshots and tag maps. The last picture's tag map
# (tag_map_check): each player's view objects write only their own band, and
# player 0's band holds terrain, player 0's bike and rider, player 1's band
# player 1's bike, each over 500 pixels.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
foreach(run a b)
  execute_process(COMMAND ${QMRACE} --headless --data ${DATA} --world o01.bin --players 2 --frames ${FRAMES}
                          --screenshot ${WORKDIR}/${run}.png --tag-map ${WORKDIR}/${run}.map
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qmrace --players 2 failed (${status}):\n${out}\n${err}")
  endif()
endforeach()
foreach(kind png map)
  file(SHA256 ${WORKDIR}/a.${kind} first)
  file(SHA256 ${WORKDIR}/b.${kind} second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "two runs gave different ${kind} files")
  endif()
endforeach()
execute_process(COMMAND ${CHECK} ${WORKDIR}/a.map 2 RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the two-player picture's tag map:\n${err}")
endif()
file(REMOVE_RECURSE ${WORKDIR})
