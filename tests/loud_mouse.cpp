// SPDX-License-Identifier: MIT
// glut-events with a mouse callback that writes more on each press than a pipe holds, as a
// learner's change may leave it: the replay test plays it.
#include "variant.h"

#include <iostream>
#include <string>

namespace {

void loudMouse(int button, int state, int x, int y)
{
    if (state == GLUT_DOWN) {
        for (int i = 0; i < 2000; i++) {
            std::cout << "line " << i << " " << std::string(60, '-') << "\n";
        }
    }
    mouse(button, state, x, y);
}

} // namespace

int main(int argc, char** argv)
{
    return runVariant(argc, argv, {.mouse = loudMouse});
}
