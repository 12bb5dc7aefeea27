cmake_minimum_required(VERSION 3.25)
# What a new player sees, read from headless pictures with png_region_count. MODE:
#   cardwords   power-on with a new card: the memory-card screen's question and keys
#               (white frontend\uni18.fnt lines at y 240, 260 and 320) show in the picture,
#               not only in the print log
#   cardfailed  a card on which the save folder cannot be made (a file holds its name):
#               after cross the screen stays and the failure line at y 280 shows
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})

function(run)
  execute_process(COMMAND ${QMRACE} --headless --data ${DATA} ${ARGN}
    WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qmrace ${ARGN}: status ${status}\n${stdout}\n${stderr}")
  endif()
  set(out "${stdout}" PARENT_SCOPE)
endfunction()

# count(PICTURE X0 Y0 X1 Y1 R,G,B TOLERANCE VAR): the pixels near the colour in the box, and their box.
function(count picture x0 y0 x1 y1 colour tolerance var)
  execute_process(COMMAND ${COUNT} ${picture} ${x0} ${y0} ${x1} ${y1} ${colour} ${tolerance}
    WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE err
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "png_region_count ${picture}: ${err}")
  endif()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# expect_text(PICTURE Y0 Y1 WHAT): white text pixels between rows Y0 and Y1, from x 10 on.
function(expect_text picture y0 y1 what)
  count(${picture} 0 ${y0} 639 ${y1} 255,255,255 60 found)
  string(REGEX MATCH "^[0-9]+" n "${found}")
  if(n LESS 300)
    message(FATAL_ERROR "${picture}: ${what} is not in rows ${y0}-${y1} (white pixels: ${found})")
  endif()
endfunction()

if(NOT EXISTS ${DATA}/FRONTEND/FE_game.exp AND NOT EXISTS ${DATA}/FRONTEND/FE_GAME.EXP)
  message("skipped: the data folder has no front-end screen file")
  return()
endif()

if(MODE STREQUAL "cardwords")
  run(--card ${WORKDIR}/card --frames 200 --print-log log.txt --screenshot card.png)
  file(READ ${WORKDIR}/log.txt log)
  if(NOT log MATCHES "\n199\tfrontend.uni18.fnt\t10\t240\t0\tMC has no TRLB files")
    message(FATAL_ERROR "the last picture did not print the card's question:\n${log}")
  endif()
  expect_text(card.png 236 262 "\"MC has no TRLB files ...\" and \"Want to create files?\"")
  expect_text(card.png 316 342 "\"(X) to create files ...\"")
  count(card.png 0 276 639 300 255,255,255 60 failed)
  if(NOT failed STREQUAL "0")
    message(FATAL_ERROR "a failure line shows before anything failed: ${failed}")
  endif()
elseif(MODE STREQUAL "cardfailed")
  run(--card ${WORKDIR}/card --frames 2)
  file(WRITE ${WORKDIR}/card/BASLUS66666-trlb2001 "")
  file(WRITE ${WORKDIR}/cross.txt "0 0 plug\n100 0 press cross\n110 0 release cross\n")
  run(--card ${WORKDIR}/card --pads cross.txt --frames 200 --screenshot failed.png)
  expect_text(failed.png 276 300 "\"Could not create the files (15kb needed).\"")
  expect_text(failed.png 236 262 "the question")
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
