# SPDX-License-Identifier: MIT
# The web build's toolchain: Debian's emscripten. Its emcc finds its JavaScript modules through
# NODE_PATH when node is not Debian's, so that is set for the configure step and for every
# compilation and link of the build.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=$ENV{NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
