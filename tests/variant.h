// SPDX-License-Identifier: MIT
// glut-events as src/main.cpp wires it, with callbacks of a test's own in place of the
// program's: the programs that a learner's change may leave, which the replay test plays.
#pragma once

#include "callbacks.h"
#include "config.h"

struct Variant {
    void (*mouse)(int, int, int, int) = ::mouse;
    void (*special)(int, int, int) = ::special;
};

inline int runVariant(int argc, char** argv, const Variant& callbacks)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutCreateWindow(WINDOW_TITLE);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(callbacks.mouse);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(callbacks.special);
    glutMainLoop();
    return 0;
}
