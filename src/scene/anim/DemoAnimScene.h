#pragma once
// The demo figure that the game runs every fixed step until the characters drive their
// own graphs: DEMOFIGURE posed by "DemoFigure.txt", packed in its archive. A missing or
// failed archive or script is logged once and leaves the figure out; the game runs on
// without it. (The demo level's gate and windmill are land block 0's animators.)
//
// Main thread only.

class DemoFigure;

namespace DemoAnimScene {
// Streams the figure's archive (the game's start-up).
void Start();
// Once per fixed step: reads the script once the archive is in, then steps the figure
// by g_StepTime and refreshes its world matrices. Nothing moves while the scene's
// animation is frozen.
void Step();
// Frees the figure and releases the archive (the game's exit).
void Stop();

bool IsRunning();
// Null until its archive and script have been read.
DemoFigure* GetFigure();
} // namespace DemoAnimScene
