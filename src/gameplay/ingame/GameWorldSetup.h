#pragma once
// The game world's set-up, done once while the front end loads, and its release when
// the front end unloads (or at exit): the block counters, the animation node pool, the
// sound listener, the initial light colours, the world materials' impact sounds, the
// world's factories and the game cameras.

class SampleArchive;
class SoundListener;

void SetupGameWorld();
void ReleaseGameWorld();

// What the set-up holds (null before it and after the release).
SoundListener* GetGameWorldListener();
SampleArchive* GetImpactSounds();
