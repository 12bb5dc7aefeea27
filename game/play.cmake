cmake_minimum_required(VERSION 3.25)
# What the play target runs. With a display, qmrace in its window, where the
# player races until the window is closed; without one (a server, a container,
# ssh), a 60 s supercross race on i04 against seven computer riders that rides
# itself headless (--autoplay: pad 0 on a built-in pad script) and saves
# picture PLAY_PICTURE of it, so there is something to look at: the player's
# rider on the track among the others, two seconds after the gate drops (the
# start-up and the count-down take the pictures before; later the riders
# string out, and the last picture is the race's score table).
if(NOT "$ENV{DISPLAY}$ENV{WAYLAND_DISPLAY}" STREQUAL "")
  execute_process(COMMAND ${QMRACE} RESULT_VARIABLE status)
else()
  message("No display: qmrace rides a 60 s race by itself headless and saves a picture of its start.")
  # PLAY_ARGS: more options (a test's --frames to stop after the picture).
  file(REMOVE ${PICTURE})
  execute_process(COMMAND ${QMRACE} --headless --races 1 --autoplay --world i04 --time 60
                          --screenshot-at ${PLAY_PICTURE} ${PICTURE} ${PLAY_ARGS}
                  RESULT_VARIABLE status)
  if(status EQUAL 0 AND NOT EXISTS ${PICTURE})
    message(FATAL_ERROR "qmrace ended before picture ${PLAY_PICTURE} of the race was saved")
  elseif(status EQUAL 0)
    message("A picture of the race's start: ${PICTURE}")
  endif()
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace ended with status ${status}")
endif()
