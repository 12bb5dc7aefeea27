# Checks the #include lines against the layers of the code: an engine folder
# includes only engine folders below it, and no library includes a layer
# above its own (platform < engine < physics, ui < game, tools).
#
#   cmake -DROOT=<source tree> -P check_layers.cmake
#
# Prints every offending line and fails when there is one.

if(NOT ROOT)
  message(FATAL_ERROR "ROOT names the source tree to check")
endif()

# The engine's folders by rank; a folder may include folders of a lower rank
# and its own.
set(rank_base 0)
set(rank_files 1)
set(rank_sound 1)
set(rank_anim 1)
set(rank_frame 2)
set(rank_input 3)
set(rank_text 3)
set(rank_geometry 3)
set(rank_start 4)

# What each top-level library must never include.
set(forbidden_platform "engine|physics|ui|game|tools")
set(forbidden_engine "physics|ui|game|tools")
set(forbidden_physics "engine|ui|game|tools")
set(forbidden_ui "physics|game|tools")

set(faults "")
foreach(top platform engine physics ui)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${top}/*.h ${ROOT}/${top}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${ROOT}/${source} includes REGEX "^#include \"[a-z_]+/")
    if(top STREQUAL "engine")
      string(REGEX MATCH "^engine/([a-z_]+)/" _ ${source})
      set(folder ${CMAKE_MATCH_1})
      if(NOT DEFINED rank_${folder})
        list(APPEND faults "${source}: engine folder '${folder}' has no place in the layers")
        continue()
      endif()
    endif()
    foreach(line ${includes})
      string(REGEX MATCH "^#include \"([a-z_]+)/([a-z_0-9]+)/" _ "${line}")
      set(target_top ${CMAKE_MATCH_1})
      set(target_folder ${CMAKE_MATCH_2})
      if(target_top MATCHES "^(${forbidden_${top}})$")
        list(APPEND faults "${source}: ${line} (${top} sits below ${target_top})")
      elseif(top STREQUAL "engine" AND target_top STREQUAL "engine" AND NOT target_folder STREQUAL folder)
        if(NOT DEFINED rank_${target_folder})
          list(APPEND faults "${source}: ${line} (no engine folder '${target_folder}')")
        elseif(NOT rank_${target_folder} LESS rank_${folder})
          list(APPEND faults "${source}: ${line} (engine/${folder} may not include engine/${target_folder})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  foreach(fault ${faults})
    message(NOTICE "${fault}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "${count} include(s) against the layers")
endif()
message(STATUS "the layers hold")
