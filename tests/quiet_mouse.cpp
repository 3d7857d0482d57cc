// SPDX-License-Identifier: MIT
// glut-events with a mouse callback that writes each button event and asks for no redraw, as
// a learner's change may leave it: the replay test plays it.
#include "variant.h"

#include <iostream>

namespace {

void quietMouse(int button, int state, int x, int y)
{
    std::cout << "button " << button << (state == GLUT_DOWN ? " down " : " up ") << x << " " << y
              << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    return runVariant(argc, argv, {.mouse = quietMouse});
}
