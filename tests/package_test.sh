#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The .deb, installed into a scratch root: its dependencies are computed, it holds the program,
# the program that shows its calls, the replay tool and the man pages, none of them names the
# build or source tree (nor does a stripped install), and the installed tool runs the installed
# programs.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# It packs what the suite built, and builds nothing: by default cpack first builds the
# generator's `preinstall` target, which with Makefiles is `all` (and the builds beside this
# one, made again each time), under the tests that run meanwhile. The build's own settings,
# with the generator named as Ninja, which has no such target.
cat >"$work/CPackConfig.cmake" <<CONFIG
include("$build/CPackConfig.cmake")
set(CPACK_CMAKE_GENERATOR Ninja)
CONFIG
(cd "$build" && cpack -G DEB --config "$work/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log") ||
    { cat "$work/cpack.log"; exit 1; }
if grep -i preinstall "$work/cpack.log"; then
    echo "cpack built the preinstall target before packing"
    exit 1
fi
deb=$(ls "$work"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libglut libglu1 libx11 libxtst libpng libstdc++ 'libgl1\|libopengl0'; do
    grep -q "$library" <<<"$depends" || { echo "no $library in Depends"; exit 1; }
done

dpkg -x "$deb" "$work/root"
for file in usr/bin/glut-events usr/bin/glut-events-calls usr/bin/glut-events-replay usr/share/man/man1/glut-events.1 \
            usr/share/man/man1/glut-events-replay.1 usr/share/doc/glut-events/copyright; do
    [ -f "$work/root/$file" ] || { echo "the package has no $file"; exit 1; }
done

# What is installed runs wherever it is put: no path of this build is compiled into it, in the
# package or in an install as the README gives it.
DESTDIR="$work/installed" cmake --install "$build" --strip --prefix /usr >/dev/null
[ -f "$work/installed/usr/bin/glut-events-replay" ] || { echo "the install has no replay tool"; exit 1; }
for program in "$work"/root/usr/bin/* "$work"/installed/usr/bin/*; do
    if strings "$program" | grep -F -e "$build" -e "$source"; then
        echo "$program names the build or source directory"
        exit 1
    fi
done

cat >"$work/script.txt" <<'SCRIPT'
click 10 20
key Up
key Escape
SCRIPT
"$work/root/usr/bin/glut-events-replay" "$work/script.txt" | grep -v '^display() called' >"$work/trace"
cat "$work/trace"
diff -u - "$work/trace" <<'TRACE'
# start
reshape() called...
# click 10 20
10 20 -> 10 280
# key Up
10 20 
up key pressed
# key Escape
escape pressed
# the program ended with exit status 0
TRACE
"$work/root/usr/bin/glut-events-replay" --calls "$work/script.txt" | grep -v '^display() called' >"$work/calls"
cat "$work/calls"
grep -qx 'mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 10, 20)' "$work/calls" || { echo "no calls from the installed glut-events-calls"; exit 1; }

# Alone, without the program beside it, the tool says how to name it.
mkdir "$work/alone"
cp "$work/root/usr/bin/glut-events-replay" "$work/alone/"
status=0
"$work/alone/glut-events-replay" "$work/script.txt" 2>"$work/alone.log" || status=$?
cat "$work/alone.log"
[ "$status" = 2 ] && grep -q -- '--program' "$work/alone.log" ||
    { echo "alone, the tool ended with status $status"; exit 1; }
