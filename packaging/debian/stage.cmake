# Run by CPack on the staged files of the Debian package: the Debian files added, the licence
# given as the copyright file, and the program's unneeded sections stripped.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(src "${CPACK_VORDANT_SOURCE_DIR}/packaging/debian")
set(doc "${root}/share/doc/vordant")

# The copyright file carries the licence's own text, word for word.
file(READ "${CPACK_VORDANT_SOURCE_DIR}/LICENSE" licence)
file(READ "${src}/copyright" copyright)
string(REGEX REPLACE "^.*\n\n(Permission is hereby)" "\\1" licence "${licence}")
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n" "\n " licence " ${licence}")
string(FIND "${copyright}" "${licence}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "packaging/debian/copyright does not hold the text of LICENSE")
endif()
file(REMOVE "${doc}/LICENSE")
file(COPY_FILE "${src}/copyright" "${doc}/copyright")

execute_process(COMMAND gzip -9n -c "${src}/changelog" OUTPUT_FILE "${doc}/changelog.gz"
                COMMAND_ERROR_IS_FATAL ANY)
file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${src}/lintian-overrides" "${root}/share/lintian/overrides/vordant")

execute_process(COMMAND "${CPACK_VORDANT_OBJCOPY}" --remove-section=.comment --remove-section=.note
                        "${root}/bin/vordant" COMMAND_ERROR_IS_FATAL ANY)
