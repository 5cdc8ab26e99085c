# bench_render's pile in the browser (bench/web): build/web/bench/, built only when asked for
# (make web-bench), so the game's build does not wait for it.
set(HEAPFALL_WEB_BENCH_DIR ${CMAKE_SOURCE_DIR}/build/web/bench)
add_executable(bench_render_web EXCLUDE_FROM_ALL bench/web/bench_render_web.cpp)
add_dependencies(bench_render_web heapfall_web_data)
target_include_directories(bench_render_web PRIVATE bench)
target_compile_options(bench_render_web PRIVATE ${HEAPFALL_WARNINGS})
target_link_libraries(bench_render_web PRIVATE heapfall_app)
set_target_properties(bench_render_web PROPERTIES SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${HEAPFALL_WEB_BENCH_DIR})
target_link_options(bench_render_web PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web-library-functions.txt
  -sENVIRONMENT=web
  "SHELL:--preload-file ${stage}/data@/data"
  "SHELL:--preload-file ${stage}/fonts@/usr/share/fonts/truetype/dejavu")
add_custom_command(TARGET bench_render_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/bench/web/index.html
          ${HEAPFALL_WEB_BENCH_DIR}/index.html)
