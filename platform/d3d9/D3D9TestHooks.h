#pragma once
// Test hooks of the OpenGL-backed Direct3D 9 stand-in: device loss and creation
// failures on demand, so that the loss, reset and error paths above it run for real;
// the count of draws for the benches; and draws that skip the rasterizer for test runs
// that read no picture.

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
// passed their checks) since the program started; benches read it a frame apart.
uint64_t D3D9DrawCalls();

// For runs of the whole game that read no picture back: each draw still checks its
// buffers and states and sets up GL as it would, but the triangles are not handed to the
// rasterizer, and Present does not show the frame in the window unless a capture is
// pending (the front buffer still receives the cleared back buffer). The software
// rasterizer's work is most of such a run's time. Off until set.
void D3D9SkipRasterizing(bool skip);
bool D3D9RasterizingSkipped();
