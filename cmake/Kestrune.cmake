# Warnings for our own code only.
set(KESTRUNE_WARNINGS -Wall -Wextra -Wshadow)

function(kestrune_add_subdirectories root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file ${lists})
    get_filename_component(dir ${list_file} DIRECTORY)
    # Developer builds can leave folders out: -DKESTRUNE_EXCLUDE_DIRS="platform/net|tools"
    if(KESTRUNE_EXCLUDE_DIRS AND dir MATCHES "${KESTRUNE_EXCLUDE_DIRS}")
      continue()
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# One target of every .cpp in the current folder (not recursive), with src/ as the include root so
# headers are included as "platform/core/node.h" and our warnings on.
function(_kestrune_target kind name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "${name}: ${CMAKE_CURRENT_SOURCE_DIR} holds no .cpp file")
  endif()
  if(kind STREQUAL "library")
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  endif()
  target_compile_options(${name} PRIVATE ${KESTRUNE_WARNINGS})
endfunction()

# kestrune_library(NAME [DEPS targets...]): a static library.
function(kestrune_library name)
  _kestrune_target(library ${name} ${ARGN})
endfunction()

# kestrune_test(NAME [DEPS targets...]): one GoogleTest executable, its cases registered in CTest.
function(kestrune_test name)
  _kestrune_target(executable ${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE KESTRUNE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             KESTRUNE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
                       ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy")
endfunction()

# kestrune_bench(NAME [DEPS targets...]): a benchmark executable (never part of the test run).
function(kestrune_bench name)
  _kestrune_target(executable ${name} ${ARGN})
endfunction()
