# The browser build's libraries: Bullet, SDL2, SDL2_mixer and SQLite as scripts/install-web-deps
# built them with emscripten, and the header-only libraries from the machine's Debian packages.
set(HEAPFALL_WEB_DEPS ${CMAKE_SOURCE_DIR}/build/web/deps/prefix CACHE PATH
  "Where scripts/install-web-deps installed the web libraries")
set(deps ${HEAPFALL_WEB_DEPS})
foreach(lib LinearMath BulletCollision BulletDynamics SDL2 SDL2_mixer sqlite3)
  if(NOT EXISTS ${deps}/lib/lib${lib}.a)
    message(FATAL_ERROR "no ${deps}/lib/lib${lib}.a: run scripts/install-web-deps first")
  endif()
endforeach()

# The Debian packages' headers sit in /usr/include beside the machine's C library, which must not
# be on emscripten's path: only their own folders are linked in.
set(web_include ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${web_include})
foreach(dir nlohmann glm)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "no /usr/include/${dir}: run scripts/install-deps first")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${web_include}/${dir} SYMBOLIC)
endforeach()

add_library(heapfall_web_libs INTERFACE)
target_include_directories(heapfall_web_libs SYSTEM INTERFACE
  ${web_include} ${deps}/include ${deps}/include/bullet ${deps}/include/SDL2
  ${CMAKE_SOURCE_DIR}/src/host/platform/web-include)
target_link_libraries(heapfall_web_libs INTERFACE
  ${deps}/lib/libBulletDynamics.a ${deps}/lib/libBulletCollision.a ${deps}/lib/libLinearMath.a
  ${deps}/lib/libSDL2_mixer.a ${deps}/lib/libSDL2.a ${deps}/lib/libsqlite3.a)
# Exceptions are off in emscripten unless asked for; the engine catches them.
# libc++ 13 has the coroutine types only in std::experimental, which clang 14 marks deprecated.
target_compile_options(heapfall_web_libs INTERFACE -fexceptions -Wno-deprecated-experimental-coroutine)
target_link_options(heapfall_web_libs INTERFACE -fexceptions)
target_compile_definitions(heapfall_web_libs INTERFACE HEAPFALL_GLES=1)

set(HEAPFALL_HOST_LIBS heapfall_web_libs)
set(HEAPFALL_STB_DIR /usr/include/stb)
set(HEAPFALL_DATA_DIR /data)
set(HEAPFALL_BENCH OFF)
