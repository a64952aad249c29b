# The libraries and programs of the suite. Sources are picked up by folder, so
# adding a class means adding its header and source; no list to edit.
#
#   foundation/          -> tervalion_foundation (linked by all three programs)
#   config/ model/ model/files/ detect/common/ detect/snp/ detect/indel/
#   detect/pipeline/ app/
#                        -> tervalion_core + the program tervalion (app/main.cpp)
#   tools/convert/       -> corvane_core + the program corvane (main.cpp)
#   tools/synth/         -> mimetrace_core + the program mimetrace (main.cpp)
# `cmake --install` puts the three programs into <prefix>/bin.

function(tervalion_collect out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  list(FILTER files EXCLUDE REGEX "/main\\.cpp$")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A library of the given folders' sources plus, when a main.cpp exists, a program.
function(tervalion_component lib program mainfile)
  tervalion_collect(sources ${ARGN})
  if(NOT sources)
    return()
  endif()
  add_library(${lib} STATIC ${sources})
  add_dependencies(${lib} tervalion_build_stamp)
  foreach(dir ${ARGN})
    target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR}/${dir})
  endforeach()
  target_link_libraries(${lib} PUBLIC tervalion_foundation)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${mainfile})
    add_executable(${program} ${CMAKE_SOURCE_DIR}/${mainfile})
    target_link_libraries(${program} PRIVATE ${lib})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

tervalion_collect(foundation_sources foundation)
if(NOT foundation_sources)
  return()
endif()
add_library(tervalion_foundation STATIC ${foundation_sources})
add_dependencies(tervalion_foundation tervalion_build_stamp)
target_include_directories(tervalion_foundation PUBLIC
  ${CMAKE_SOURCE_DIR}/foundation ${CMAKE_BINARY_DIR}/generated)
# The analysis loads reads on a thread of its own.
find_package(Threads REQUIRED)
target_link_libraries(tervalion_foundation PUBLIC Threads::Threads)

tervalion_component(tervalion_core tervalion app/main.cpp config model model/files
  detect/common detect/snp detect/indel detect/pipeline app)
tervalion_component(corvane_core corvane tools/convert/main.cpp tools/convert)
# The peak analysis is the converter's inner loop over every sample; the
# optimiser's vectorising level pays there. Results stay those of the written
# order of operations (no contraction, no fast math).
set_source_files_properties(${CMAKE_SOURCE_DIR}/tools/convert/PeakAnalysis.cpp
  PROPERTIES COMPILE_OPTIONS -O3)
# So is the indel scan's alignment, the analysis' inner loop with -indel.
set_source_files_properties(${CMAKE_SOURCE_DIR}/detect/indel/IndelShiftSearch.cpp
  PROPERTIES COMPILE_OPTIONS -O3)
tervalion_component(mimetrace_core mimetrace tools/synth/main.cpp tools/synth)
