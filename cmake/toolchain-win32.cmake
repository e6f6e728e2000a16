set(CMAKE_SYSTEM_PROCESSOR i686)
set(KALDE_TRIPLE i686-w64-mingw32)
set(KALDE_TARGET win32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
# Same float results on both targets: keep x87 out of the 32-bit build.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
