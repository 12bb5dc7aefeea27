cmake_minimum_required(VERSION 3.25)
# The same race twice: for each world of WORLDS, a 10 s time race ridden by a
# steering pad script, with every output a run can write (--results,
# --screenshot, --wav, the console; --gs-capture over the race's first 40
# pictures, in a run of its own). Run 1 has the engine heap
# fill its blocks with 00; run 2 (QMRACE_SECOND, default QMRACE) with FF and,
# where setarch is found, with address-space randomisation off, so that the two
# runs differ in what unwritten memory holds and in where the heap lies; run 2
# also draws on three GS workers (QM_GS_THREADS=3), run 1 on one thread. Every
# output must be the same bytes. QMRACE_ACROSS, when given, is another build's
# program: its run (fill 00) must give the same bytes again. ACROSS_FROM, when
# given, is the WORKDIR of an earlier run of this script whose QMRACE was that
# program, on a data folder of the same bytes (tools/compare_builds.sh checks
# them first): a world whose run 1 there is complete, newer than the program
# and ridden on the same pad script stands for the across run, which would
# repeat it exactly. With CONTROL, the first world is also ridden on another
# script: its results must show another `state`. When every output agrees the
# scratch folder WORKDIR goes, but with KEEP_FIRST each world's run 1 and the
# pad scripts stay, for a later run's ACROSS_FROM (the suite's run, which
# tools/compare_builds.sh reuses).
#
#   cmake -DQMRACE=... -DDATA=... -DWORKDIR=... -DWORLDS=i04,b01
#         [-DQMRACE_SECOND=...] [-DQMRACE_ACROSS=... [-DACROSS_FROM=DIR]] [-DCONTROL=1]
#         [-DKEEP_FIRST=1] -P qmrace_same_race.cmake
string(REPLACE "," ";" WORLDS "${WORLDS}")
if(NOT QMRACE_SECOND)
  set(QMRACE_SECOND ${QMRACE})
endif()
find_program(SETARCH setarch)
# A container may refuse to switch randomisation off (personality() not allowed): then run 2 differs
# from run 1 only in its fill byte, and the heap's place is left to chance, as in any run.
if(SETARCH)
  execute_process(COMMAND ${SETARCH} x86_64 -R true RESULT_VARIABLE setarch_status OUTPUT_QUIET ERROR_QUIET)
  if(NOT setarch_status EQUAL 0)
    message(STATUS "setarch cannot switch address-space randomisation off here; the second runs keep it")
    set(SETARCH "")
  endif()
endif()
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})

# Throttle from the first second, a turn each way, then, after the finish (about blank 1000), cross
# pressed again and again so that the race-end menu confirms its first item and the run ends with
# its race.
set(confirm "")
foreach(blank RANGE 1200 3500 100)
  math(EXPR up "${blank} + 10")
  string(APPEND confirm "${blank} 0 press cross\n${up} 0 release cross\n")
endforeach()
file(WRITE ${WORKDIR}/steer.txt
     "0 0 plug\n60 0 press cross\n450 0 lstick 60 128\n540 0 lstick 128 128\n800 0 lstick 200 128\n860 0 lstick 128 128\n1100 0 release cross\n${confirm}")
file(WRITE ${WORKDIR}/other.txt
     "0 0 plug\n60 0 press cross\n300 0 lstick 220 128\n700 0 lstick 128 128\n1100 0 release cross\n${confirm}")

set(outputs results.txt shot.png sound.wav gs.qmgs console.txt)

# One run of `program` on `world` into WORKDIR/<world>/<name>, the heap filled with `fill`.
function(race_run program world name fill script fixed)
  set(dir ${WORKDIR}/${world}/${name})
  file(MAKE_DIRECTORY ${dir})
  set(launcher "")
  if(fixed AND SETARCH)
    set(launcher ${SETARCH} x86_64 -R)
  endif()
  set(threads 0)
  if(fixed)
    set(threads 3)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QM_HEAP_FILL=${fill} QM_GS_THREADS=${threads} ${launcher} ${program} --headless --data ${DATA}
            --world ${world} --time 10 --races 1 --pads ${WORKDIR}/${script} --results results.txt
            --screenshot shot.png --wav sound.wav
    WORKING_DIRECTORY ${dir} RESULT_VARIABLE status OUTPUT_FILE ${dir}/console.txt ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${world} ${name} (${program}, QM_HEAP_FILL=${fill}): status ${status}\n${err}")
  endif()
  # The GS capture of a whole race takes gigabytes: the race's first 40 pictures are captured in a
  # run of their own (the same start, the same fill and launcher).
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QM_HEAP_FILL=${fill} QM_GS_THREADS=${threads} ${launcher} ${program} --headless --data ${DATA}
            --world ${world} --time 10 --frames 40 --pads ${WORKDIR}/${script} --gs-capture gs.qmgs
    WORKING_DIRECTORY ${dir} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${world} ${name} (${program}, QM_HEAP_FILL=${fill}) --gs-capture: status ${status}\n${err}")
  endif()
  # Both runs ended well, on this data folder (see ACROSS_FROM).
  file(WRITE ${dir}/ridden ${DATA})
endfunction()

# Compares every output of WORKDIR/<world>/<first> with those of `second_dir`.
function(same_outputs_in world first second_dir)
  foreach(f ${outputs})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORKDIR}/${world}/${first}/${f}
                            ${second_dir}/${f} RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "${world}: ${f} differs between ${first} and ${second_dir}")
    endif()
  endforeach()
endfunction()

function(same_outputs world first second)
  same_outputs_in(${world} ${first} ${WORKDIR}/${world}/${second})
endfunction()

# Sets `var` to ACROSS_FROM's run 1 of `world` when it can stand for the across run, else to "":
# both of its runs ended well (`ridden`, naming their data folder, written last) after the program
# was built and after every file of that data folder was written; that folder holds the same bytes
# as DATA; the same pad script; every output there.
function(earlier_across world var)
  set(${var} "" PARENT_SCOPE)
  set(dir ${ACROSS_FROM}/${world}/run1)
  if(NOT ACROSS_FROM OR NOT EXISTS ${dir}/ridden OR NOT ${dir}/ridden IS_NEWER_THAN ${QMRACE_ACROSS})
    return()
  endif()
  foreach(f ${outputs})
    if(NOT EXISTS ${dir}/${f})
      return()
    endif()
  endforeach()
  file(READ ${dir}/ridden data)
  file(GLOB_RECURSE files LIST_DIRECTORIES FALSE ${data}/*)
  foreach(f ${files})
    if(NOT ${dir}/ridden IS_NEWER_THAN ${f})
      return()
    endif()
  endforeach()
  execute_process(COMMAND diff -r -q ${data} ${DATA} RESULT_VARIABLE data_diff OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACROSS_FROM}/steer.txt ${WORKDIR}/steer.txt
                  RESULT_VARIABLE script_diff)
  if(data_diff EQUAL 0 AND script_diff EQUAL 0)
    set(${var} ${dir} PARENT_SCOPE)
  endif()
endfunction()

function(state_of world name var)
  file(READ ${WORKDIR}/${world}/${name}/results.txt results)
  if(NOT results MATCHES "\nstate\t([0-9a-f]+)\n")
    message(FATAL_ERROR "${world} ${name}: the results have no state line")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

set(first TRUE)
foreach(world ${WORLDS})
  race_run(${QMRACE} ${world} run1 00 steer.txt FALSE)
  race_run(${QMRACE_SECOND} ${world} run2 FF steer.txt TRUE)
  same_outputs(${world} run1 run2)
  state_of(${world} run1 state)
  if(QMRACE_ACROSS)
    earlier_across(${world} earlier)
    if(earlier)
      message(STATUS "${world}: the across run is the one in ${earlier}")
      same_outputs_in(${world} run1 ${earlier})
    else()
      race_run(${QMRACE_ACROSS} ${world} across 00 steer.txt FALSE)
      same_outputs(${world} run1 across)
    endif()
  endif()
  if(CONTROL AND first)
    race_run(${QMRACE} ${world} control 00 other.txt FALSE)
    state_of(${world} control other)
    if(other STREQUAL state)
      message(FATAL_ERROR "${world}: another pad script gives the same state ${state}")
    endif()
  endif()
  set(first FALSE)
  message(STATUS "${world}: every output the same, state ${state}")
  # The other runs gave run 1's bytes: only run 1 may still be needed.
  file(REMOVE_RECURSE ${WORKDIR}/${world}/run2 ${WORKDIR}/${world}/across ${WORKDIR}/${world}/control)
endforeach()
if(NOT KEEP_FIRST)
  file(REMOVE_RECURSE ${WORKDIR})
endif()
