# Cross-builds 64-bit Windows binaries with Debian's MinGW-w64 GCC.
#
# The posix threads flavour of the compiler is used, named explicitly: the
# unsuffixed x86_64-w64-mingw32-g++ is an alternative that may point at the
# win32 flavour, whose C++ runtime is a different build. The plugin, the SDK
# and the host share one C++ runtime (shared pointers, strings and function
# objects cross the library boundaries), so the runtime is linked as DLLs:
# libstdc++-6.dll, libgcc_s_seh-1.dll and libwinpthread-1.dll, copied beside
# the binaries by the root CMakeLists.txt.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
