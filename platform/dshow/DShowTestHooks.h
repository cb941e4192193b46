#pragma once
// Test, fuzzing and benchmark hooks of the FFmpeg-backed DirectShow stand-in.

#include "platform/dshow/dshow.h"

#include <cstddef>
#include <cstdint>

// Adds a source filter that reads the bytes (copied) instead of a file.
HRESULT DirectShowAddMemorySource(IGraphBuilder* graph, const uint8_t* data, size_t size, const WCHAR* filterName,
                                  IBaseFilter** filter);

// Decodes on the calling thread, without the clock, and hands up to `frames` video
// frames to the connected renderer (sound is decoded and dropped). The graph must be
// stopped. Returns how many frames were handed on; fewer at the end of the stream.
int DirectShowDecodeSteps(IGraphBuilder* graph, int frames);

// Waits (at most `milliseconds`) until the running graph's decoder thread has nothing
// to do until the clock moves on or the sound device plays: it waits for the time of
// its next picture (or of the end), or for room in the sound device, or it has finished
// the stream. False when it did not come to rest in time.
bool DirectShowWaitUntilIdle(IGraphBuilder* graph, DWORD milliseconds);
// The number of frames the graph handed to its renderer since it was made.
int DirectShowFramesRendered(IGraphBuilder* graph);

// While set, running graphs hand on each frame as soon as it is decoded, without
// waiting for the clock (to measure how fast frames can be played).
void DirectShowSetUnpaced(bool unpaced);

// While set, GetState reports every graph as still changing state
// (VFW_S_STATE_INTERMEDIATE, the state before Stop), as a graph whose filters do not
// stop; counts the GetState calls.
void DirectShowSimulateStuckStop(bool stuck);
int DirectShowGetStateCalls();
// Live filter graphs (made and not yet destroyed).
int DirectShowLiveGraphs();

// Decoding alone, for comparison: opens the file (a system path), decodes every video
// frame into 24-bit RGB rows and drops it. Returns the number of frames, -1 when the
// file cannot be opened.
int DirectShowDecodeFileAlone(const char* systemPath, int* width, int* height);
