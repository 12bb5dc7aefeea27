cmake_minimum_required(VERSION 3.25)
# The track as a new user first sees it: qmrace --headless --world o01.bin
# --frames 150 --screenshot, twice: status 0, the screenshots and tag maps
# byte for byte the same; in the tag map the terrain programs (VU1 programs
# 33-38), or the racers' shadows laid over the terrain after it (the 2D
# primitive program, 4), wrote at least 90% of the bottom row left of the
# heads-up display's speed dial (x 502 on) that the racers' bikes and riders
# (other programs) leave uncovered, and the terrain programs nothing of the
# top row; the follow camera's horizon: in 90% of the columns the highest
# terrain pixel in rows 112-291, and the far ground's low-detail programs
# (34, 38) among the writers.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
foreach(run a b)
  execute_process(COMMAND ${QMRACE} --headless --data ${DATA} --world o01.bin --frames 150 --screenshot ${WORKDIR}/${run}.png
                          --tag-map ${WORKDIR}/${run}.map
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qmrace failed (${status}):\n${out}\n${err}")
  endif()
endforeach()
foreach(kind png map)
  file(SHA256 ${WORKDIR}/a.${kind} first)
  file(SHA256 ${WORKDIR}/b.${kind} second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "two runs gave different ${kind} files")
  endif()
endforeach()
# The pixels of a row left of x `end` written by a terrain program (or, with `shadows`, by the
# primitive program too), and those written by any other program (`others`): the program id of
# each entry (tag, program: u32 each).
function(terrain_pixels row end shadows out others)
  math(EXPR offset "16 + ${row} * 640 * 8")
  file(READ ${WORKDIR}/a.map hex OFFSET ${offset} LIMIT 5120 HEX)
  set(count 0)
  set(other 0)
  math(EXPR last "${end} - 1")
  foreach(x RANGE 0 ${last})
    math(EXPR at "${x} * 16 + 8")
    string(SUBSTRING "${hex}" ${at} 8 program)
    if(program MATCHES "^2[1-6]000000$" OR (shadows AND program STREQUAL "04000000"))
      math(EXPR count "${count} + 1")
    elseif(NOT program STREQUAL "00000000")
      math(EXPR other "${other} + 1")
    endif()
  endforeach()
  set(${out} ${count} PARENT_SCOPE)
  set(${others} ${other} PARENT_SCOPE)
endfunction()
terrain_pixels(447 502 TRUE bottom covered)
terrain_pixels(0 640 FALSE top unused)
math(EXPR ground "502 - ${covered}")
math(EXPR needed "(${ground} * 9 + 9) / 10")
if(bottom LESS needed)
  message(FATAL_ERROR "the terrain programs and shadows wrote ${bottom} of the bottom row's ${ground} pixels left of the speed dial that no bike or rider covers (at least ${needed} expected)")
endif()
if(NOT top EQUAL 0)
  message(FATAL_ERROR "the terrain programs wrote ${top} pixels of the top row")
endif()
execute_process(COMMAND ${HORIZON} ${WORKDIR}/a.map 112 291 RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the horizon or the far ground is not where the follow camera puts it: ${out}${err}")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
