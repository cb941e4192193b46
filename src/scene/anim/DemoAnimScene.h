#pragma once
// The animated pieces of the demo level that the game runs every fixed step until the
// land and its characters drive their own graphs: the level's animator list (the
// "DemoLevelAnimators.txt" entries over the DEMOLEVEL scene: a gate and a windmill) and
// the demo figure (DEMOFIGURE posed by "DemoFigure.txt"). Both scripts come packed in their
// archives. A missing or failed archive or script is logged once and leaves its piece
// out; the game runs on without it.
//
// Main thread only.

class AnimatorList;
class DemoFigure;
class T_INSTANCE;

namespace DemoAnimScene {
// Streams the two archives (the game's start-up).
void Start();
// Once per fixed step: reads the scripts once the archives are in, then steps the
// figure and the animator list by g_StepTime and refreshes their world matrices.
// Nothing moves while the scene's animation is frozen.
void Step();
// Frees the figure and the list and releases the archives (the game's exit).
void Stop();

bool IsRunning();
// Null until its archive and script have been read.
DemoFigure* GetFigure();
AnimatorList* GetAnimators();
// The level scene that the animators move (DEMOLEVEL's model); null until read.
T_INSTANCE* GetLevelScene();
} // namespace DemoAnimScene
