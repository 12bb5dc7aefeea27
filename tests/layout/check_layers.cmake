# Checks the #include lines against the layers of the code: a folder of
# platform/, engine/ or game/ includes only folders of its own top folder that
# rank below it, and no library includes a layer above its own
# (platform < engine < physics, ui < game < tools < rigs < tests, bench). Within game/, only the
# program's folder includes the host back end, the pads and the memory card
# of platform/ directly.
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

# The platform's folders by rank: the host back end under the kernel, the GS
# under the vector units and the DMA controller that feed it, the console's
# graphics libraries over all three.
set(platform_rank_host 0)
set(platform_rank_kernel 1)
set(platform_rank_ordered_lanes 1.5)  # the GS's drawing workers' queue: above the kernel, below the GS
set(platform_rank_cdvd 2)
set(platform_rank_gs 2)
set(platform_rank_iop 3)
set(platform_rank_vu 3)
set(platform_rank_dma 4)
set(platform_rank_pad 4)
set(platform_rank_spu 4)
set(platform_rank_mc 5)
set(platform_rank_libgraph 5)

# The game's folders by rank: the object model at the bottom, the program on top.
set(game_rank_model 0)
set(game_rank_world 1)
set(game_rank_records 2)
set(game_rank_particles 3)
set(game_rank_bike 4)
set(game_rank_ai 5)
set(game_rank_render 5)
set(game_rank_sound 5)
set(game_rank_frontend 6)
set(game_rank_race 7)
set(game_rank_program 8)

# What each top-level folder must never include. The rigs (scenes and worlds
# that tests and benchmarks share) sit above every library and the tools and
# below tests/ and bench/, which alone include them.
set(forbidden_platform "engine|physics|ui|game|tools|rigs")
set(forbidden_engine "physics|ui|game|tools|rigs")
set(forbidden_physics "engine|ui|game|tools|rigs")
set(forbidden_ui "physics|game|tools|rigs")
set(forbidden_game "tools|rigs")
set(forbidden_tools "rigs|tests|bench|fuzz")
set(forbidden_rigs "tests|bench|fuzz")

set(faults "")
foreach(top platform engine physics ui game tools rigs)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${top}/*.h ${ROOT}/${top}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${ROOT}/${source} includes REGEX "^#include \"[a-z_]+/")
    set(folder "")
    if(top MATCHES "^(engine|platform|game)$")
      string(REGEX MATCH "^${top}/([a-z_0-9]+)/" _ ${source})
      set(folder ${CMAKE_MATCH_1})
      if(top STREQUAL "engine")
        set(prefix rank_)
      else()
        set(prefix ${top}_rank_)
      endif()
      if(NOT folder)
        list(APPEND faults "${source}: files of ${top}/ sit in its folders")
        continue()
      elseif(NOT DEFINED ${prefix}${folder})
        list(APPEND faults "${source}: ${top} folder '${folder}' has no place in the layers")
        continue()
      endif()
    endif()
    foreach(line ${includes})
      # The top folder, and the folder below it where the file sits in one (rigs/heap_guard.h does not).
      string(REGEX MATCH "^#include \"([a-z_]+)/(([a-z_0-9]+)/)?" _ "${line}")
      set(target_top ${CMAKE_MATCH_1})
      set(target_folder ${CMAKE_MATCH_3})
      if(target_top MATCHES "^(${forbidden_${top}})$")
        list(APPEND faults "${source}: ${line} (${top} sits below ${target_top})")
      elseif(folder AND target_top STREQUAL top AND NOT target_folder STREQUAL folder)
        if(NOT DEFINED ${prefix}${target_folder})
          list(APPEND faults "${source}: ${line} (no ${top} folder '${target_folder}')")
        elseif(NOT ${prefix}${target_folder} LESS ${prefix}${folder})
          list(APPEND faults "${source}: ${line} (${top}/${folder} may not include ${top}/${target_folder})")
        endif()
      elseif(top STREQUAL "game" AND target_top STREQUAL "platform" AND target_folder MATCHES "^(host|pad|mc)$"
             AND NOT folder STREQUAL "program")
        list(APPEND faults "${source}: ${line} (only game/program reaches platform/${target_folder} directly)")
      endif()
      # The GS's drawing floor (its gs_detail headers) is its own: gs.h is its face.
      if(line MATCHES "^#include \"platform/gs/draw/" AND NOT source MATCHES "^platform/gs/")
        list(APPEND faults "${source}: ${line} (platform/gs/draw is internal to platform/gs)")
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
