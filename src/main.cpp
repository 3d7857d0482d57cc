// SPDX-License-Identifier: MIT
// glut-events: one window that traces on standard output every call the toolkit makes into
// the program, and draws the points clicked into it.
//
// Start reading at main(): it opens the window, registers five callbacks and hands control to
// the toolkit, which never gives it back; the toolkit calls them one at a time, for each event.
// mouse (mouse.cpp) records or forgets the points of scene.h and asks for a redraw; special
// (keyboard.cpp) prints the pointer's position, keyboard ends the program on Escape; reshape
// (render.cpp) fits the projection to the window's new size; and display (render.cpp) draws
// the whole scene from the recorded points each time the toolkit asks for a picture.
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
