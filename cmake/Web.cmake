# The browser build's program: build/web/site/heapfall.{js,wasm,data}. The page around it, its
# manifest and service worker come from web/ (scripts/web-page).
set(HEAPFALL_SITE_DIR ${CMAKE_SOURCE_DIR}/build/web/site CACHE PATH "Where the page is written")
set(stage ${CMAKE_BINARY_DIR}/web-data)

# The data folder as the browser gets it: the interface's pictures rasterised here with
# rsvg-convert (librsvg is not on the web), the fonts cut to the characters the game draws.
file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
add_custom_command(OUTPUT ${stage}/stamp
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/web-data ${CMAKE_SOURCE_DIR}/data ${stage}
  DEPENDS ${data_files} ${CMAKE_SOURCE_DIR}/scripts/web-data
  COMMENT "Staging the data for the browser")
add_custom_target(heapfall_web_data DEPENDS ${stage}/stamp)

add_executable(heapfall src/app/mainWeb.cpp)
add_dependencies(heapfall heapfall_web_data)
target_compile_options(heapfall PRIVATE ${HEAPFALL_WARNINGS})
# The collector the page sends to when its address names none (?analytics=URL); none by default.
set(HEAPFALL_WEB_ANALYTICS_URL "" CACHE STRING "Analytics collector of the browser build")
target_compile_definitions(heapfall PRIVATE HEAPFALL_WEB_ANALYTICS_URL="${HEAPFALL_WEB_ANALYTICS_URL}")
target_link_libraries(heapfall PRIVATE heapfall_app)
set_target_properties(heapfall PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${HEAPFALL_SITE_DIR})
target_link_options(heapfall PRIVATE
  # The frame loop is a browser frame callback, so no ASYNCIFY: the wasm stays small and fast.
  -sALLOW_MEMORY_GROWTH=1
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # SDL's audio and the page hooks call these runtime functions, which emscripten leaves out
  # unless asked (a file, as the names' "$" do not survive the build tool's quoting).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web-library-functions.txt
  -sEXPORTED_FUNCTIONS=@${CMAKE_SOURCE_DIR}/cmake/web-exported-functions.txt
  "-sEXPORTED_RUNTIME_METHODS=['FS']"
  -sENVIRONMENT=web
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/host/store/StorePersistenceWeb.js"
  "SHELL:--preload-file ${stage}/data@/data"
  "SHELL:--preload-file ${stage}/fonts@/usr/share/fonts/truetype/dejavu")
set_property(TARGET heapfall APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/host/store/StorePersistenceWeb.js)
set_property(TARGET heapfall APPEND PROPERTY LINK_DEPENDS ${stage}/stamp)

# The sizes the player downloads, raw and compressed, against the budget.
add_custom_command(TARGET heapfall POST_BUILD
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/web-sizes ${HEAPFALL_SITE_DIR}
  VERBATIM)
include(cmake/WebBench.cmake)
