// SPDX-License-Identifier: MIT
// Mouse input: left presses record points, a right press forgets them, and every button event
// asks for a redraw.
#include "callbacks.h"
#include "scene.h"

#include <iostream>

void mouse(int button, int state, int x, int y)
{
    if (button == GLUT_LEFT_BUTTON && state == GLUT_DOWN && pointCount < MAX_POINTS) {
        pointX[pointCount] = x;
        // The toolkit counts y down from the top, drawing counts up from the bottom. Subtracting
        // from the height itself (not height - 1) puts the point on the clicked pixel's top
        // edge, just as x is its left edge: the dot lands on the pixel's top-left corner.
        pointY[pointCount] = windowHeight - y;
        pointCount++;
        // Where the toolkit reported the press, then where it is stored: one line.
        std::cout << x << " " << y << " -> ";
        std::cout << x << " " << windowHeight - y << std::endl;
    } else if (button == GLUT_RIGHT_BUTTON && state == GLUT_DOWN) {
        // The slots keep their old values; nothing reads past pointCount.
        pointCount = 0;
    }
    // Releases, other buttons and the wheel land here too: each redraws, nothing more.
    glutPostRedisplay();
}
