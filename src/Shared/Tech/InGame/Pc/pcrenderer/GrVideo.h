#pragma once
// Video playback into a texture: one video at a time, from the video folder, played
// through a DirectShow graph that ends in a VideoTexture and drawn as a screen quad.
// All functions run on the main thread.

#include <cstdint>

class VideoTexture;

// Builds the graph for a file of the video folder and starts it. Only the file name is
// used. A name with a folder in it ("\", "/" or ".."), a path longer than 259
// characters or a file that is not there opens nothing (the video counts as finished).
void GrVideoOpen(void* context, const char* fileName, int32_t flag);
// Runs the graph (when there is one) and clears the finished flag.
void GrVideoPlay();
void GrVideoPause();
// Back to the start.
void GrVideoRewind();
// Stops and releases the graph: asks the graph to stop until it reports that it has
// (at most 100 times in one second), then releases it in any case.
void GrVideoStop();
// Polls the graph for one event (completion sets finished) and returns whether the
// video plays; false without a graph. The renderer skips its filter pass while true.
bool GrVideoUpdate();
// GrVideoUpdate, then the video texture's texture size (0, 0 without one); false when
// GrVideoUpdate was false.
bool GrVideoGetSize(uint32_t* width, uint32_t* height);
// The size of the video's pictures, which the texture may round up (0, 0 before the
// graph has connected a video). Layouts that keep the picture's shape use this size.
void GrVideoGetPictureSize(uint32_t* width, uint32_t* height);
// True when no graph is open, else whether the graph reported completion.
bool GrVideoFinished();
// The video quad's 2D blend mode: 0, 1 or 2; any other value turns blending off (-1).
void GrVideoSetMode(int32_t mode);

// One corner of the video's screen rectangle (x, y on the 640 x 480 virtual screen,
// depth, ARGB colour, two words the draw does not read).
struct GrVideoCorner {
    float x;
    float y;
    uint32_t depth;
    uint32_t colour;
    uint32_t unused[2];
};
static_assert(sizeof(GrVideoCorner) == 24, "a corner of the video rectangle");
// Draws the newest frame over the rectangle (top-left corner first) unless the video
// has finished or there is no video texture.
void GrVideoDraw(const GrVideoCorner rectangle[2]);

// The video texture of the open video (null without one), its graph, and the blend mode.
VideoTexture* GrVideoTexture();
class IGraphBuilder;
IGraphBuilder* GrVideoGraph();
int32_t GrVideoBlendMode();
