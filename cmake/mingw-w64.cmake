# Cross build for Windows (x86-64) with mingw-w64; the programs link statically and run under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORDANT_MINGW_TRIPLE x86_64-w64-mingw32)
set(VORDANT_MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# ctest runs the test programs through Wine.
find_program(VORDANT_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT VORDANT_WINE)
  find_program(VORDANT_WINE NAMES wine64 wine)
endif()
if(VORDANT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VORDANT_WINE}")
endif()
