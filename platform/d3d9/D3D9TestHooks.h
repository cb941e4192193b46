#pragma once
// Test hooks of the OpenGL-backed Direct3D 9 stand-in: device loss and creation
// failures on demand, so that the loss, reset and error paths above it run for real;
// and the count of draws for the benches.

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <vector>

// Marks the live device as lost: Present fails with D3DERR_DEVICELOST and
// TestCooperativeLevel answers D3DERR_DEVICENOTRESET until Reset succeeds.
void D3D9ForceDeviceLoss();
// The next `count` calls of Reset fail (D3DERR_DEVICELOST) before doing anything.
void D3D9FailNextResets(int count);

// Device creation faults, each cleared by D3D9ClearCreationFaults:
// the GL context cannot be created (as when no GL driver is there);
void D3D9SimulateContextFailure(bool fail);
// the context reports this GL version instead of its own (0, 0 removes it);
void D3D9SimulateGLVersion(int major, int minor);
// the driver reports GL_OUT_OF_MEMORY while the device's buffers are created.
void D3D9SimulateOutOfMemory(bool fail);
// Resource creation: the next `count` Create* calls of the device fail with `result`.
void D3D9FailNextCreates(HRESULT result, int count);
void D3D9ClearCreationFaults();

// The number of live resources in D3DPOOL_DEFAULT (Reset refuses while any exist).
int D3D9LiveDefaultResources();
// Captures what the next Present shows in the window (after the gamma lookup and the
// scaling), top row first, as ARGB words; width and height of the window's drawable.
void D3D9CaptureNextPresent(std::vector<uint32_t>* pixels, int* width, int* height);
// Whether the display took the gamma ramp (false: the final lookup pass applies it).
bool D3D9GammaThroughDisplay();

// The draws the device has sent to GL (DrawPrimitive and DrawIndexedPrimitive calls that
// reached a GL draw) since the program started; benches read it a frame apart.
uint64_t D3D9DrawCalls();
