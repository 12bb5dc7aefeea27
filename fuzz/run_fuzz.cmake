# Runs one fuzz target for a fixed number of inputs from its seeds:
#   cmake -DTARGET=exe -DSEEDS=dir -DWORK=dir -DRUNS=n -P run_fuzz.cmake
# The target's new inputs go to a fresh folder under WORK (the seeds are only
# read), so every run starts from the same corpus and, with -seed=1, repeats.
# -reload=0: the corpus folder is not re-read on a timer, which made the
# order of inputs depend on how fast the machine ran.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
if(NOT IS_DIRECTORY ${SEEDS})
  message(FATAL_ERROR "no seeds in ${SEEDS} (qmbuild --fuzz-seeds writes them)")
endif()
execute_process(
  COMMAND ${TARGET} -runs=${RUNS} -seed=1 -reload=0 -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TARGET} stopped (${status}); the input is kept in ${WORK}")
endif()
