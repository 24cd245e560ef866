# Turns the two image files into a C++ source file (run with cmake -P).
# Inputs: QUIL, EXE (image paths), OUT (the source file to write).

function(vordant_bytes path out)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # 32 bytes per line keeps the generated file readable for a compiler and a person alike.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")
  set(${out} "    ${bytes}" PARENT_SCOPE)
endfunction()

vordant_bytes("${QUIL}" quil_bytes)
vordant_bytes("${EXE}" exe_bytes)
file(WRITE "${OUT}.tmp" "// Generated from the manager image files at build time; do not edit.
#include \"host/traits.h\"
#include \"images/images.h\"

namespace vordant {

// Each image is followed by zero bytes to the end of its reserve.
HOST_PROGRAM_DATA const std::array<std::uint8_t, QUIL_RESERVE> quildor_image = {
${quil_bytes}
};

HOST_PROGRAM_DATA const std::array<std::uint8_t, EXE_RESERVE> pelldor_image = {
${exe_bytes}
};

}  // namespace vordant
")
file(RENAME "${OUT}.tmp" "${OUT}")
