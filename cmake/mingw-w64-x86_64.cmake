# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix-threads
# compilers, so std::thread and std::mutex work), run under Wine for tests.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DQV_WIN_DEPS=<folder> -DQV_HOST_PACK_ASSETS=build/bin/qv-pack-assets
#
# QV_WIN_DEPS is the folder scripts/build-win-deps fills (libsodium, libcurl,
# brotli, GoogleTest and the header-only libraries); when it is not given,
# that script is asked where its folder is.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QV_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QV_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW}-windres)

get_filename_component(QV_TOOLCHAIN_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT QV_WIN_DEPS)
  execute_process(COMMAND ${QV_TOOLCHAIN_ROOT}/scripts/build-win-deps --print-prefix
                  OUTPUT_VARIABLE QV_WIN_DEPS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
set(QV_WIN_DEPS "${QV_WIN_DEPS}" CACHE PATH "the Windows libraries built by scripts/build-win-deps")
# try_compile projects read this file again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QV_WIN_DEPS)

# Libraries and headers come from mingw-w64 and our folder only, never from
# the Linux system; programs (the compilers, pkg-config) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW} ${QV_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${QV_WIN_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Everything static, the C++ runtime and winpthread included: a test program
# or qv-host.exe runs from any folder without a DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest (and test discovery) run the .exe under Wine, with a Wine prefix of
# the build folder's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${QV_TOOLCHAIN_ROOT}/scripts/wine-run --output-file ${CMAKE_BINARY_DIR}/wine-prefix)
