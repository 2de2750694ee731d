# The page: the game linked for the browser as index.html, index.js, index.wasm and index.data (the
# assets and the UI font, preloaded before main runs) in KESTRUNE_WEB_DIST.
if(NOT KESTRUNE_WEB_DIST)
  set(KESTRUNE_WEB_DIST ${PROJECT_BINARY_DIR}/dist)
endif()
set(KESTRUNE_WEB_FONT /usr/share/fonts/truetype/wqy/wqy-microhei.ttc CACHE FILEPATH "the UI font packed into the page")
set(web_page ${PROJECT_SOURCE_DIR}/web)
set_target_properties(kestrune PROPERTIES
  OUTPUT_NAME index SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${KESTRUNE_WEB_DIST})
target_link_options(kestrune PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sFETCH=1
  "-sEXPORTED_RUNTIME_METHODS=[FS,ENV,ccall,addRunDependency,removeRunDependency]"
  "SHELL:--shell-file ${web_page}/shell.html" "SHELL:--pre-js ${web_page}/pre.js"
  -sMINIFY_HTML=0
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${KESTRUNE_WEB_FONT}@/fonts/ui.ttc")
set_property(TARGET kestrune APPEND PROPERTY LINK_DEPENDS
  ${web_page}/shell.html ${web_page}/pre.js)
# The page's own scripts beside it.
add_custom_command(OUTPUT ${KESTRUNE_WEB_DIST}/host.js DEPENDS ${web_page}/host.js
  COMMAND ${CMAKE_COMMAND} -E copy ${web_page}/host.js ${KESTRUNE_WEB_DIST}/host.js)
add_custom_target(kestrune_page_scripts ALL DEPENDS ${KESTRUNE_WEB_DIST}/host.js)
