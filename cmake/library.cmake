# The library of the C interface (include/vordant.h): the core's layers and the api layer built
# once more as position-independent code with hidden visibility, linked as a shared library that
# exports the vordant_* calls alone (libvordant.so.1, or vordant.dll with its import library)
# and as a static library (libvordant.a); installed with the header and vordant.pc.
set(VORDANT_SOVERSION 1)

# The header's version is the project's.
file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/include/vordant.h" header_version REGEX "^#define VORDANT_VERSION_STRING ")
if(NOT header_version MATCHES "\"${PROJECT_VERSION}.0\"")
  message(FATAL_ERROR "include/vordant.h: VORDANT_VERSION_STRING is not ${PROJECT_VERSION}.0")
endif()

add_library(vordant_objects OBJECT ${LOGIC_SOURCE} ${HOST_SOURCE})
add_dependencies(vordant_objects embedded_images)
target_include_directories(vordant_objects PRIVATE src include)
target_compile_definitions(vordant_objects PRIVATE VORDANT_BUILDING)
set_target_properties(vordant_objects PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                                 VISIBILITY_INLINES_HIDDEN ON)
# Debugging information only for the exported entry points, from which the ABI check
# (tests/api/abi_test.sh) reads the types of the calls: those of the core would make its
# baseline thousands of times larger, and would change with every change inside.
if(NOT WIN32)
  target_compile_options(vordant_objects PRIVATE -g0)
  set_property(SOURCE src/api/vordant.cpp APPEND PROPERTY COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo,Debug>:-g>)
endif()

add_library(vordant_shared SHARED $<TARGET_OBJECTS:vordant_objects>)
add_library(vordant_static STATIC $<TARGET_OBJECTS:vordant_objects>)
set_target_properties(vordant_static PROPERTIES OUTPUT_NAME vordant)
if(WIN32)
  # vordant.dll beside vordant.exe, its import library libvordant.dll.a, and vordant.def, from
  # which other tool chains make theirs; the C++ runtime linked in, so that the DLL stands alone.
  set_target_properties(vordant_shared PROPERTIES OUTPUT_NAME vordant PREFIX "")
  target_link_options(vordant_shared PRIVATE -static -s -Wl,--output-def,${CMAKE_BINARY_DIR}/vordant.def)
else()
  set_target_properties(vordant_shared PROPERTIES OUTPUT_NAME vordant VERSION ${PROJECT_VERSION}.0
                                                  SOVERSION ${VORDANT_SOVERSION})
  target_link_options(vordant_shared PRIVATE "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/src/api/vordant.map")
  if(NOT VORDANT_SANITIZE)  # the sanitizers' runtime is the program's, not the library's
    target_link_options(vordant_shared PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET vordant_shared APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/api/vordant.map")
endif()
if(TARGET dist)
  add_dependencies(dist vordant_shared)  # the Windows zip carries the DLL
endif()
foreach(lib vordant_shared vordant_static)
  target_include_directories(${lib} INTERFACE include)
endforeach()
target_compile_definitions(vordant_static INTERFACE VORDANT_STATIC)

include(GNUInstallDirs)
install(TARGETS vordant_shared vordant_static
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
install(FILES include/vordant.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library)
# vordant.pc names the prefix that the install is given (cmake --install --prefix), so it is
# written then.
install(CODE "
  set(PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/packaging/library/vordant.pc.in\"
                 \"${CMAKE_BINARY_DIR}/vordant.pc\" @ONLY)" COMPONENT library)
install(FILES "${CMAKE_BINARY_DIR}/vordant.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT library)

# The library's objects, one a line, for the ABI test's scratch builds.
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/vordant_objects.txt"
     CONTENT "$<JOIN:$<TARGET_OBJECTS:vordant_objects>,\n>\n")
