# The MS-DOS program: 16-bit real-mode code for a 386 or later, built by clang from the same
# sources, linked by lld into a code segment and a data segment, with an MZ header of its own
# (cmake/msdos.ld).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(VORDANT_DOS ON)
find_program(VORDANT_CLANG NAMES clang++ clang++-14 REQUIRED)
set(CMAKE_CXX_COMPILER "${VORDANT_CLANG}")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Without -march=i386 clang emits cmov, which the 386 (and DOSBox's processor) lacks. Arguments in
# registers (-mregparm=3, for every function and for the library calls the compiler makes alike)
# spare the 32-bit pushes and pops of 16-bit code: a fifth of the program's size.
set(CMAKE_CXX_FLAGS_INIT "-DVORDANT_DOS_HOST -m16 -march=i386 -mregparm=3 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-stack-protector -fno-asynchronous-unwind-tables -fno-threadsafe-statics -ffunction-sections -fdata-sections \
-include ${CMAKE_CURRENT_LIST_DIR}/msdos_prelude.h")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -fuse-ld=lld -Wl,-m,elf_i386 \
-Wl,-T,${CMAKE_CURRENT_LIST_DIR}/msdos.ld -Wl,--gc-sections -Wl,--icf=all")
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
find_program(VORDANT_OBJCOPY NAMES llvm-objcopy llvm-objcopy-14 objcopy REQUIRED)
