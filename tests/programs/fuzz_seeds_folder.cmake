cmake_minimum_required(VERSION 3.25)
# qmbuild --fuzz-seeds DIR removes only what an earlier seeds run wrote (its
# SEEDS.TXT lists it): a path that is not a folder, or a folder of other files
# without a SEEDS.TXT, is refused with status 1 and left as it was.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/others)
file(WRITE ${WORKDIR}/others/mine.txt "mine")
file(WRITE ${WORKDIR}/file "mine")

function(seeds path expected)
  execute_process(COMMAND ${QMBUILD} --fuzz-seeds ${path} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL expected OR err MATCHES "runtime error|AddressSanitizer")
    message(FATAL_ERROR "--fuzz-seeds ${path}: status ${status}, ${expected} expected\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  set(seeds_err "${err}" PARENT_SCOPE)
endfunction()

seeds(${WORKDIR}/file 1)
file(READ ${WORKDIR}/file kept)
if(NOT kept STREQUAL "mine" OR NOT seeds_err MATCHES "'[^']*file' is not a folder")
  message(FATAL_ERROR "a regular file must be refused and kept:\n${seeds_err}")
endif()

execute_process(COMMAND mknod ${WORKDIR}/null c 1 3 RESULT_VARIABLE made ERROR_QUIET)
if(made EQUAL 0)
  seeds(${WORKDIR}/null 1)
  execute_process(COMMAND stat -c %F ${WORKDIR}/null OUTPUT_VARIABLE kind OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT kind STREQUAL "character special file")
    message(FATAL_ERROR "the device node became '${kind}'")
  endif()
endif()

seeds(${WORKDIR}/others 1)
file(GLOB left RELATIVE ${WORKDIR}/others ${WORKDIR}/others/*)
if(NOT left STREQUAL "mine.txt" OR NOT seeds_err MATCHES "no SEEDS.TXT")
  message(FATAL_ERROR "a folder of other files must be refused and kept: '${left}'\n${seeds_err}")
endif()

# A run's own folder: a second run replaces its seeds and keeps what the user put beside them.
seeds(${WORKDIR}/seeds 0)
file(WRITE ${WORKDIR}/seeds/mine.txt "mine")
file(WRITE ${WORKDIR}/seeds/font/mine.fnt "mine")
seeds(${WORKDIR}/seeds 0)
if(NOT EXISTS ${WORKDIR}/seeds/mine.txt OR NOT EXISTS ${WORKDIR}/seeds/font/mine.fnt
   OR NOT EXISTS ${WORKDIR}/seeds/SEEDS.TXT OR NOT EXISTS ${WORKDIR}/seeds/font/first.fnt)
  message(FATAL_ERROR "the second run must keep the user's files and write its seeds again")
endif()
# Passed: the scratch folder goes (a failure above keeps it, with what the run wrote).
file(REMOVE_RECURSE ${WORKDIR})
