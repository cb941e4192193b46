#pragma once
// A bare program's first frame, for start-up comparisons (bench/): SDL's video, one
// window with an OpenGL 3.3 core context, one cleared frame presented. Writes
// `marker` and a newline to standard error right after the present. 0 on success.

int D3D9BarePresentOnce(const char* marker);
