# The page's script: the program's glue, its WebAssembly module as base64, and the page's code.
# cmake -DGLUE=JS -DMODULE=WASM -DPAGE=JS -DOUT=JS -P web_script.cmake
cmake_minimum_required(VERSION 3.20)
file(READ "${GLUE}" glue)
file(READ "${PAGE}" page)
execute_process(COMMAND base64 -w0 "${MODULE}" OUTPUT_VARIABLE module COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${OUT}.tmp" "${glue}\nconst vordantModuleBase64 = '${module}';\n${page}")
file(RENAME "${OUT}.tmp" "${OUT}")
file(SIZE "${MODULE}" size)
message(STATUS "the module: ${size} bytes")
