// SPDX-License-Identifier: MIT
// glut-events with a special-key callback that writes the pointer in words and then asks for a
// redraw, as a learner's change may leave it, built with the calls layer: the replay test plays
// it. No line of it is one that the tool could wait for.
#include "callbacks.h"
#include "config.h"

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
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutCreateWindow(WINDOW_TITLE);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(pointerSpecial);
    glutMainLoop();
    return 0;
}
