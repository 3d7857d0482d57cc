#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program in a build of its own with an analyser run on each of its files as it
# compiles (the option given turns it on): any finding fails the compilation, and so this test.
#   analysis_test.sh SOURCE_DIR CMAKE_ARGUMENTS...
set -euo pipefail
source=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$source" -B "$work" -DBUILD_TESTING=OFF "$@" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
cmake --build "$work" --target glut-events --parallel 2
echo "no findings"
