#pragma once
// The game world's set-up, done once while the front end loads, and its release when
// the front end unloads (or at exit): the block counters, the animation node pool, the
// sound listener, the initial light colours, the world materials' sample archive, the
// world's factories and the game cameras.

#include "camera/Camera.h"

#include <cstdint>

class SampleArchive;
class SoundListener;

// The main viewport (640 x 480) that the current camera draws into.
extern CameraViewport g_MainViewport;
// Set once the game cameras are ready.
extern uint8_t g_GameCameraReady;

void SetupGameWorld();
void ReleaseGameWorld();

// What the set-up holds (null before it and after the release).
SoundListener* GetGameWorldListener();
// The listener placed at the current camera, with its rows and its velocity (each step,
// after the camera's update).
void PlaceGameWorldListener();
