#pragma once
// A debug overlay of the 640 x 480 virtual screen: one-pixel lines that mark the
// screen's edges, the picture's overscan and the safe areas for titles and actions.

// Queues the lines as filled rectangles at depth 65535: white edges 16 pixels beyond the
// screen, red at its top and bottom rows, blue 16 pixels in, green the 16-pixel-inset
// title area.
void DrawSafeAreaGuides();
