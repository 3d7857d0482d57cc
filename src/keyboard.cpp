// SPDX-License-Identifier: MIT
// Keyboard input: Escape ends the program; keys with no character (arrows, function keys,
// modifiers) report the pointer position, and the arrows are named.
#include "callbacks.h"

#include <cstdlib>
#include <iostream>

constexpr unsigned char ESCAPE = 27;

void keyboard(unsigned char key, int /*x*/, int /*y*/)
{
    if (key == ESCAPE) {
        std::cout << "escape pressed" << std::endl;
        std::exit(0);
    }
}

void special(int key, int x, int y)
{
    // Every special key reports the pointer; the line ends with a blank.
    std::cout << x << " " << y << " " << std::endl;
    switch (key) {
    case GLUT_KEY_LEFT:
        std::cout << "left key pressed" << std::endl;
        break;
    case GLUT_KEY_UP:
        std::cout << "up key pressed" << std::endl;
        break;
    case GLUT_KEY_RIGHT:
        std::cout << "right key pressed" << std::endl;
        break;
    case GLUT_KEY_DOWN:
        std::cout << "down key pressed" << std::endl;
        break;
    }
}
