// SPDX-License-Identifier: MIT
// glut-events with a mouse callback that writes each button event and asks for no redraw, as
// a learner's change may leave it: the replay test plays it.
#include "callbacks.h"
#include "config.h"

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
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutCreateWindow(WINDOW_TITLE);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(quietMouse);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(special);
    glutMainLoop();
    return 0;
}
