cmake_minimum_required(VERSION 3.25)
# The idle demo's trackside camera frames the racer it follows: qmrace idles
# on the start screen into the demo race (`--attract`), and at each picture of
# PICTURES (separate runs: the tag map is the last picture's) a racer's bike
# and rider are in the picture, over 200 pixels between them (tag_map_check
# --together; the racer the camera follows need not be player 0). 1050 is 5 s
# after the race loads, when the field has just left the grid and the fixed
# camera past the start zone has taken over; 1750 is a later stretch under
# another camera. (Not 1800: there the fixed camera has let the racer pass out
# of its picture before the next one takes over, which the README owns as the
# trackside cameras' narrow lens.)
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
set(failed "")
foreach(picture IN LISTS PICTURES)
  execute_process(COMMAND ${QMRACE} --headless --data ${DATA} --world i04.bin --attract --frames ${picture}
                          --tag-map ${WORKDIR}/${picture}.map --screenshot ${WORKDIR}/${picture}.png
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qmrace --attract --frames ${picture} failed (${status}):\n${out}\n${err}")
  endif()
  execute_process(COMMAND ${CHECK} ${WORKDIR}/${picture}.map 1 --together RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(APPEND failed "picture ${picture} (${WORKDIR}/${picture}.png): ${err}")
  endif()
endforeach()
if(NOT failed STREQUAL "")
  message(FATAL_ERROR "the demo's camera does not frame its racer:\n${failed}")
endif()
file(REMOVE_RECURSE ${WORKDIR})
