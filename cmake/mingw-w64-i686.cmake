# Cross build for 32-bit Windows (i686) with mingw-w64's win32 thread model, so that the program
# needs no thread runtime and runs on Windows XP and later; it is vordant32.exe. GoogleTest needs
# a thread runtime, so the Windows suite of the 64-bit build runs against it (make check-windows).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VORDANT_WINDOWS_32 ON)
set(VORDANT_MINGW_TRIPLE i686-w64-mingw32)
set(VORDANT_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0501")
