// The bare program that start-up is measured against: SDL2 and an OpenGL 3.3 window,
// one frame presented, then it leaves.
#include "platform/d3d9/BarePresent.h"

int main() { return D3D9BarePresentOnce("first frame presented"); }
