cmake_minimum_required(VERSION 3.25)
# What the play target runs. With a display, qmrace in its window, where the
# player races until the window is closed; without one (a server, a container,
# ssh), one race that rides itself headless (--autoplay: from the start screen
# through the menus to a 60 s time race, all on a built-in pad script) and
# saves a picture from the middle of the race, so there is something to look at
# (the last picture is the race's score table).
if(NOT "$ENV{DISPLAY}$ENV{WAYLAND_DISPLAY}" STREQUAL "")
  execute_process(COMMAND ${QMRACE} RESULT_VARIABLE status)
else()
  message("No display: qmrace rides one 60 s race by itself headless and saves a picture of it.")
  # Picture 1100 lies in the middle of the race: the menus take the first 170 pictures, the
  # race's 60 s run to about picture 2130, when its score table comes up.
  # PLAY_ARGS: more options (a test's --world for the command line's race in place of the menus).
  file(REMOVE ${PICTURE})
  execute_process(COMMAND ${QMRACE} --headless --races 1 --autoplay --screenshot-at 1100 ${PICTURE} ${PLAY_ARGS}
                  RESULT_VARIABLE status)
  if(status EQUAL 0 AND NOT EXISTS ${PICTURE})
    message(FATAL_ERROR "qmrace ended before the race's middle picture was saved")
  elseif(status EQUAL 0)
    message("A picture from the middle of the race: ${PICTURE}")
  endif()
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmrace ended with status ${status}")
endif()
