#pragma once
// Skid and foot marks. Wheels register with the marks; each game step every registered
// wheel that slides lays a strip of quads on the ground behind it (faded in over its first
// quad, out over its last), and finished quads go into a ring of 512, so that the oldest
// marks go as new ones are laid. The camera's pass draws the ring and the quads being
// laid. Characters register their feet too; feet leave no marks.
//
// No allocation after Init: fixed records, the ring and one quad being laid per wheel.
// All state is static. Main thread only.

#include "core/Maths.h"

#include <cstdint>

class Archive;
class Character;
class T_ARCBANK;

// One vertex of a mark quad (24 bytes): position, colour (ARGB word), texture u, v.
struct SkidVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// Vertex 0 and 1 on the start edge, 2 and 3 on the end edge.
struct SkidQuad {
    SkidVertex v[4];
};
static_assert(sizeof(SkidQuad) == 96, "the mark quad record");

// What a wheel gives the marks each step.
class SkidSource {
public:
    struct Contact {
        Vec3 position{0.0f, 0.0f, 0.0f};
        bool hit = false;
        Vec3 normal{0.0f, 1.0f, 0.0f};
    };
    virtual ~SkidSource() = default;
    // The record index + 1 while registered, 0 when not (written by the marks).
    virtual uint8_t GetSkidSlot() const = 0;
    virtual void SetSkidSlot(uint8_t slot) = 0;
    // How hard the wheel slides, 0..255.
    virtual uint8_t GetSkidAmount() const = 0;
    virtual Contact GetSkidContact() const = 0;
    // The vehicle's physics detail level: at 1 or lower the wheel makes no marks.
    virtual int32_t GetPhysicsDetail() const = 0;
    // The ground material's skid colour (ARGB).
    virtual uint32_t GetSkidColour() const = 0;
};

// The mark record of a wheel or a foot.
struct SkidMarkState {
    Vec3 start{0.0f, 0.0f, 0.0f};
    Vec3 last{0.0f, 0.0f, 0.0f};
    Vec3 direction{0.0f, 0.0f, 0.0f};
    Vec3 lastDirection{0.0f, 0.0f, 0.0f};
    float deviation = 0.0f;
    float intensity = 0.0f;
    uint32_t colour = 0;
    int32_t state = 0; // 0 no mark, 1 started, 2 laying a quad
};

namespace Skids {
constexpr int32_t MAX_WHEELS = 128;
constexpr int32_t MAX_FEET = 128;
constexpr int32_t RING = 512;
constexpr int32_t MAX_KINDS = 3;
constexpr float HALF_WIDTH = 0.16f;
constexpr float LIFT = 0.025f;
constexpr float BREAK_DISTANCE = 10.0f;
constexpr float QUAD_LENGTH = 5.0f;

// Streams the archive (into the bank when given), makes the records and drops every
// registration. The images "skid0".."skid<n-1>" are looked up once the archive is in.
void Init(const char* archiveName, int32_t imageCount, T_ARCBANK* bank);
// The game world's set-up's name for Init; false (logged) when the stream is refused.
bool LoadArchive(const char* archiveName, int32_t imageCount, T_ARCBANK* bank);
bool IsInitialised();

// Nothing before Init; the 129th is refused (logged).
void RegisterWheel(SkidSource* wheel);
// The last record (with its quad being laid) moves into the freed one.
void UnregisterWheel(SkidSource* wheel);
// The new foot count (the character's slot byte for the foot); 0 (logged) before Init or
// with 128 feet registered.
uint8_t RegisterFoot(Character* character, uint32_t foot);
void UnregisterFoot(Character* character, uint8_t slot);
// Every registration dropped (slots cleared) and the marks reset.
void UnregisterAll();
// Every record back to no mark, the ring emptied.
void ResetMarks();
// Once per game step.
void Update();
// Once per camera pass.
void Render();
void Release();

// ---- Looking in -------------------------------------------------------------------------
int32_t GetWheelCount();
int32_t GetFootCount();
SkidSource* GetWheel(int32_t index);
Character* GetFootCharacter(int32_t index);
const SkidMarkState* GetWheelMark(int32_t index);
// The quad wheel `index` is laying.
const SkidQuad* GetCurrentQuad(int32_t index);
// Finished quads in the ring, oldest first (index 0..count-1).
int32_t GetRingCount();
const SkidQuad* GetRingQuad(int32_t index);
Archive* GetArchive();
// The image of a kind once looked up; null before.
void* GetImage(int32_t kind);
bool IsWaitingForImages();
// The new intensity from the current one and the wheel's skid amount.
int32_t EaseIntensity(int32_t current, int32_t amount);
// The mark colour of a ground colour (alpha 255).
uint32_t MarkColour(uint32_t ground);
} // namespace Skids
