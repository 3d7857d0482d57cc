// SPDX-License-Identifier: MIT
// Rendering: keeps the viewport and projection matched to the window, and redraws the scene
// from the point store every time the toolkit asks.
#include "callbacks.h"
#include "config.h"
#include "scene.h"

#include <iostream>

// Every trace line ends with std::endl, which also flushes: a terminal or a pipe sees each line
// the moment its callback runs, not when a buffer happens to fill.

void reshape(int width, int height)
{
    std::cout << "reshape() called..." << std::endl;

    glViewport(0, 0, width, height);
    // The projection is set here and nowhere else: the toolkit calls reshape before the first
    // display and after every resize, so display always finds it matched to the window.
    // One unit is one pixel, origin at the bottom-left corner, y up.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, width, 0.0, height);

    windowWidth = width;
    windowHeight = height;
}

// The recorded points, in the order they were clicked.
static void storedVertices()
{
    for (int i = 0; i < pointCount; i++) {
        glVertex2f(static_cast<float>(pointX[i]), static_cast<float>(pointY[i]));
    }
}

void display()
{
    std::cout << "display() called..." << std::endl;

    // The background colour: see config.h.
    glClear(GL_COLOR_BUFFER_BIT);

    glColor3f(LINE_COLOUR[0], LINE_COLOUR[1], LINE_COLOUR[2]);
    glBegin(GL_LINE_STRIP);
    storedVertices();
    glEnd();

    // The dots come second, so each one covers the line where the two meet.
    glColor3f(DOT_COLOUR[0], DOT_COLOUR[1], DOT_COLOUR[2]);
    glPointSize(DOT_SIZE);
    glBegin(GL_POINTS);
    storedVertices();
    glEnd();

    // The window is single-buffered: there is no back buffer to swap, only commands to flush.
    glFlush();
}
