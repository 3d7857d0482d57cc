// SPDX-License-Identifier: MIT
// glut-events with a special-key callback that writes the pointer in words and then asks for a
// redraw, as a learner's change may leave it, built with the calls layer: the replay test plays
// it. No line of it is one that the tool could wait for.
#include "variant.h"

#include <cstdio>

namespace {

void pointerSpecial(int /*key*/, int x, int y)
{
    // C's stdio, fully buffered on a pipe, as a learner's printf is.
    std::printf("pointer at %d, %d\n", x, y);
    glutPostRedisplay();
}

} // namespace

int main(int argc, char** argv)
{
    return runVariant(argc, argv, {.special = pointerSpecial});
}
