# SPDX-License-Identifier: MIT
# freeglut for Windows: freeglut 3.4.0's source as Debian's archive keeps it (the same version,
# checked by its hash, whatever the host release), cross-built at build time into this build
# tree as a static library, with only the library built. GLUT::GLUT stands for it.
include(ExternalProject)

# From the Debian mirror that this machine's apt already uses.
execute_process(COMMAND apt-get indextargets --format "$(URI)" "Created-By: Packages"
  OUTPUT_VARIABLE indexes RESULT_VARIABLE status)
string(REGEX MATCH "^[^\n]*/dists/" mirror "${indexes}")
if(NOT status EQUAL 0 OR NOT mirror)
  message(FATAL_ERROR "apt names no Debian mirror to fetch freeglut's source from")
endif()
string(REGEX REPLACE "/dists/$" "" mirror "${mirror}")

set(freeglut ${CMAKE_BINARY_DIR}/freeglut)
set(freeglut_library ${freeglut}/lib/libglut.a)
ExternalProject_Add(freeglut
  URL ${mirror}/pool/main/f/freeglut/freeglut_3.4.0.orig.tar.gz
  URL_HASH SHA256=3c0bcb915d9b180a97edaebd011b7a1de54583a838644dcd42bb0ea0c6f3eaec
  DOWNLOAD_EXTRACT_TIMESTAMP ON
  PREFIX ${CMAKE_BINARY_DIR}/freeglut-build
  INSTALL_DIR ${freeglut}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> -DFREEGLUT_BUILD_DEMOS=OFF
    -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_REPLACE_GLUT=ON
    -DFREEGLUT_GLES=OFF
    # freeglut 3.4.0 asks for an older CMake than CMake 4 still accepts.
    -DCMAKE_POLICY_VERSION_MINIMUM=3.5
  BUILD_BYPRODUCTS ${freeglut_library}
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

# What freeglut's own package configuration states, which exists only once it is built: the
# static library wants FREEGLUT_STATIC and the system libraries it calls.
find_library(WINMM winmm REQUIRED)
find_library(GDI32 gdi32 REQUIRED)
file(MAKE_DIRECTORY ${freeglut}/include)
add_library(GLUT::GLUT STATIC IMPORTED)
set_target_properties(GLUT::GLUT PROPERTIES
  IMPORTED_LOCATION ${freeglut_library}
  INTERFACE_INCLUDE_DIRECTORIES ${freeglut}/include
  INTERFACE_COMPILE_DEFINITIONS FREEGLUT_STATIC
  INTERFACE_LINK_LIBRARIES "OpenGL::GL;${WINMM};${GDI32}")
add_dependencies(GLUT::GLUT freeglut)
