# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DDRIFTWANE_HOST_TOOLS=<host build dir>
# The -posix compilers are the ones with std::thread; the -win32 ones lack it. Programs that run at
# build time (atlas, built-in tune, resource files) come from a host build: scripts/build_windows.sh
# makes one and passes it here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)
set(CMAKE_AR ${mingw_prefix}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw_prefix}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config answers for the target's libraries only, never with the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${mingw_prefix}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The C and C++ runtimes and the thread library linked in: the program needs no DLL but the
# system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")  # the release program without its symbol table

# The GL header of the cross build with the extension header (see mingw/gl_prelude.h).
set(CMAKE_CXX_FLAGS_INIT "-include ${CMAKE_CURRENT_LIST_DIR}/mingw/gl_prelude.h")


# Host programs that generate data at build time.
set(DRIFTWANE_HOST_TOOLS "" CACHE PATH "Build directory of a host build that holds the build-time tools")
if(DRIFTWANE_HOST_TOOLS)
  set(DRIFTWANE_ATLAS_TOOL ${DRIFTWANE_HOST_TOOLS}/tools/atlas/driftwane-atlas CACHE FILEPATH "" FORCE)
  set(DRIFTWANE_BUILTIN_TUNE_TOOL ${DRIFTWANE_HOST_TOOLS}/tools/song_tune/driftwane-song-tune
      CACHE FILEPATH "" FORCE)
  set(DRIFTWANE_RESOURCE_TOOL ${DRIFTWANE_HOST_TOOLS}/platform/driftwane-win32-resources CACHE FILEPATH "" FORCE)
endif()
