# The browser build's libraries: the same targets the native build finds, made from what
# scripts/web compiled for the browser into KESTRUNE_WEB_DEPS (SDL2, FreeType, Bullet, SQLite, the
# image writer) and from Debian's header-only libraries linked in there. No fontconfig (the font is
# preloaded), no libcurl (the browser fetches), no GL loader (WebGL 2 is GLES 3 as it stands).
if(NOT KESTRUNE_WEB_DEPS)
  message(FATAL_ERROR "the browser build needs -DKESTRUNE_WEB_DEPS=DIR (scripts/web sets it)")
endif()
set(web_include ${KESTRUNE_WEB_DEPS}/include)
set(web_lib ${KESTRUNE_WEB_DEPS}/lib)
# Standard headers the browser's older C++ library lacks, and the GL header the engine includes.
set(web_compat ${PROJECT_SOURCE_DIR}/src/platform/web/compat)

function(_web_target name)
  cmake_parse_arguments(ARG "" "" "INCLUDE;LIBS;DEFS;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(ARG_INCLUDE)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDE}")
  endif()
  if(ARG_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARG_LIBS}")
  endif()
  if(ARG_DEFS)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFS}")
  endif()
  if(ARG_LINK)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_OPTIONS "${ARG_LINK}")
  endif()
endfunction()

# Every unit sees the compat headers first, as system headers (they wrap the library's own).
include_directories(BEFORE SYSTEM ${web_compat} ${web_include})
# One thread: no cross-origin isolation needed to serve the page. C++ exceptions are used.
add_compile_options(-fexceptions)
# Routines hand control from one coroutine to the next as tail calls (every current browser has them).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
# The compat <coroutine> names the library's experimental types, which the compiler flags.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_link_options(-fexceptions)

_web_target(Threads::Threads)
# SDL's audio calls two of the compiler's JavaScript helpers (it resumes audio at the player's first
# gesture, as browsers require); its own build cannot ask for them, so the link does.
# (Their names start with a dollar, which no shell passes on unharmed: a response file carries them.)
set(web_sdl_helpers ${PROJECT_BINARY_DIR}/sdl-js-helpers.json)
file(WRITE ${web_sdl_helpers} [=[["$autoResumeAudioContext", "$dynCall"]]=])
_web_target(SDL2::SDL2 INCLUDE ${web_include} ${web_include}/SDL2 LIBS ${web_lib}/libSDL2.a
            LINK "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_sdl_helpers}")
_web_target(glm::glm DEFS GLM_FORCE_SILENT_WARNINGS)
_web_target(nlohmann_json::nlohmann_json)
_web_target(fmt::fmt DEFS FMT_HEADER_ONLY)
_web_target(spdlog::spdlog DEFS SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
_web_target(Freetype::Freetype INCLUDE ${web_include}/freetype2 LIBS ${web_lib}/libfreetype.a)
_web_target(Fontconfig::Fontconfig)
_web_target(SQLite::SQLite3 LIBS ${web_lib}/libsqlite3.a)
_web_target(CURL::libcurl LINK -sFETCH=1)
_web_target(tomlplusplus::tomlplusplus)
_web_target(CLI11::CLI11)
_web_target(PkgConfig::BULLET INCLUDE ${web_include}/bullet
            LIBS "${web_lib}/libBulletCollision.a;${web_lib}/libLinearMath.a")
_web_target(PkgConfig::EPOXY LINK "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
_web_target(stb LIBS ${web_lib}/libstb.a)
# zlib through CMake's own module, which finds these.
set(ZLIB_INCLUDE_DIR ${web_include} CACHE PATH "" FORCE)
set(ZLIB_LIBRARY ${web_lib}/libz.a CACHE FILEPATH "" FORCE)
