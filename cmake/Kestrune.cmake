# Warnings for our own code only; third-party headers come in as system headers and stay quiet.
option(KESTRUNE_WERROR "Treat warnings in the project's own code as errors" ON)
set(KESTRUNE_WARNINGS -Wall -Wextra -Wshadow)
if(KESTRUNE_WERROR)
  list(APPEND KESTRUNE_WARNINGS -Werror)
endif()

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

# In the browser build, src/platform/web/X/NAME.cpp stands in for src/platform/X/NAME.cpp, and any
# other file there joins the folder's target: the browser's side of the same interfaces.
function(_kestrune_web_sources list_var)
  if(NOT EMSCRIPTEN)
    return()
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src/platform ${CMAKE_CURRENT_SOURCE_DIR})
  if(folder MATCHES "^\\.\\.")
    return()
  endif()
  file(GLOB web_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/web/${folder}/*.cpp)
  set(result "")
  foreach(source IN LISTS ${list_var})
    get_filename_component(file_name ${source} NAME)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/platform/web/${folder}/${file_name})
      list(APPEND result ${source})
    endif()
  endforeach()
  list(APPEND result ${web_sources})
  set(${list_var} ${result} PARENT_SCOPE)
endfunction()

# One target of every .cpp in the current folder (not recursive), with src/ as the include root so
# headers are included as "platform/core/node.h" and our warnings on.
function(_kestrune_target kind name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  _kestrune_web_sources(sources)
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

# What every test unit is compiled with, shared by the tests and their precompiled header.
function(_kestrune_test_settings name)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE KESTRUNE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             KESTRUNE_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# The headers every test unit pays for (GoogleTest and GoogleMock cost about a second each),
# compiled once and reused by every test. Only stable third-party and standard headers belong
# here: one of ours would rebuild every test whenever it changes.
function(_kestrune_test_pch)
  if(TARGET kestrune_test_pch)
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/kestrune_test_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The precompiled header's own unit.\n")
  endif()
  add_library(kestrune_test_pch OBJECT ${source})
  target_compile_options(kestrune_test_pch PRIVATE ${KESTRUNE_WARNINGS})
  _kestrune_test_settings(kestrune_test_pch)
  target_precompile_headers(kestrune_test_pch PRIVATE
    <gmock/gmock.h> <gtest/gtest.h> <algorithm> <filesystem> <functional> <map> <memory>
    <optional> <string> <string_view> <vector>)
endfunction()

# kestrune_test(NAME [DEPS targets...]): one GoogleTest executable, its cases registered in CTest.
function(kestrune_test name)
  _kestrune_target(executable ${name} ${ARGN})
  _kestrune_test_settings(${name})
  if(KESTRUNE_TEST_PCH)
    _kestrune_test_pch()
    target_precompile_headers(${name} REUSE_FROM kestrune_test_pch)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
                       ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy")
endfunction()

# kestrune_bench(NAME [DEPS targets...]): a benchmark executable (never part of the test run).
function(kestrune_bench name)
  _kestrune_target(executable ${name} ${ARGN})
endfunction()

# kestrune_tsan_twin(TARGET): TARGET_tsan, a ThreadSanitizer-instrumented copy of the library
# TARGET built from the same sources, linked against the twins of the project libraries it uses
# (make them first). For the few tests that check threads in an otherwise uninstrumented build.
function(kestrune_tsan_twin name)
  set(twin ${name}_tsan)
  if(TARGET ${twin})
    return()
  endif()
  get_target_property(sources ${name} SOURCES)
  get_target_property(deps ${name} LINK_LIBRARIES)
  get_target_property(private_defs ${name} COMPILE_DEFINITIONS)
  add_library(${twin} STATIC ${sources})
  target_include_directories(${twin} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${twin} PRIVATE ${KESTRUNE_WARNINGS} -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(${twin} INTERFACE -fsanitize=thread)
  if(private_defs)
    target_compile_definitions(${twin} PRIVATE ${private_defs})
  endif()
  # A header-only project library has nothing to instrument: its own dependencies stand in for it.
  set(expanded "")
  foreach(dep IN LISTS deps)
    if(TARGET ${dep} AND dep MATCHES "^kestrune_")
      get_target_property(type ${dep} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(inner ${dep} INTERFACE_LINK_LIBRARIES)
        list(APPEND expanded ${inner})
        continue()
      endif()
    endif()
    list(APPEND expanded ${dep})
  endforeach()
  list(REMOVE_DUPLICATES expanded)
  foreach(dep IN LISTS expanded)
    if(TARGET ${dep}_tsan)
      target_link_libraries(${twin} PUBLIC ${dep}_tsan)
    elseif(dep MATCHES "^kestrune_")
      message(FATAL_ERROR "${twin}: make the ThreadSanitizer twin of ${dep} first")
    else()
      target_link_libraries(${twin} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()
