// SPDX-License-Identifier: MIT
// glut-events: one window that traces on standard output every call the toolkit makes into
// the program, and draws the points clicked into it.
#include "callbacks.h"
#include "config.h"
#include "scene.h"

int main(int argc, char** argv)
{
    // The toolkit takes the options it knows (-display, -geometry, ...) from the command line.
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    // Requested after glutInit, so these win over a -geometry option.
    glutInitWindowSize(windowWidth, windowHeight);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutCreateWindow(WINDOW_TITLE);

    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(special);

    glutMainLoop();
    return 0;
}
