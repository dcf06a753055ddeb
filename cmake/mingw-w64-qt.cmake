# Cross build of the whole program for 64-bit Windows, windows included,
# against the Qt that tools/build-qt-windows.sh made from Debian's source:
#   cmake -S . -B build-windows/win -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-qt.cmake \
#         -DRQ30_QT_PREFIX=/var/cache/rq30/qt-6.4.2-mingw
# moc, uic and rcc come from the build machine's Qt of the same version.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

set(RQ30_QT_PREFIX "/var/cache/rq30/qt-6.4.2-mingw" CACHE PATH "Qt for Windows (mingw)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RQ30_QT_PREFIX)
list(PREPEND CMAKE_FIND_ROOT_PATH ${RQ30_QT_PREFIX})
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# The Qt DLLs use the C++ runtime DLLs (libstdc++-6, libgcc_s_seh-1,
# libwinpthread-1), which ship beside the program anyway: every program of
# this build uses them too, so that one C++ runtime serves the process
# (exceptions and memory cross between our code and Qt's).
set(CMAKE_EXE_LINKER_FLAGS_INIT "")
