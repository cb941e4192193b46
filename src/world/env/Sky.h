#pragma once
// The sky: the far backdrop drawn around the camera (a sky model, or a sky instance
// placed at the sky centre), an optional cloud instance, and the scene lighting a sky
// definition sets (sun, ambient, the two user lights, the shadow direction). A sky
// definition is a SKY scope (the level script's SKY command reads it into set 0); the
// gameplay streams each set's archive and binds the set's model, instances and gradient
// material once it is in (StreamSet, BindSet).
//
// SunFlares is the sun's lens flare; nothing in the game switches it on.
//
// All state is static. Main thread only.

#include "core/Maths.h"

#include <cstdint>
#include <vector>

class Archive;
class ScriptReader;
class Sprite2D;
class T_ARCBANK;
class T_INSTANCE;

struct SkySet {
    static constexpr int32_t NAME_LENGTH = 32;
    char archiveName[NAME_LENGTH] = {};
    char modelName[NAME_LENGTH] = {};
    char instanceName[NAME_LENGTH] = {};
    char cloudName[NAME_LENGTH] = {};
    Archive* archive = nullptr;
    T_INSTANCE* model = nullptr;
    T_INSTANCE* instance = nullptr;
    T_INSTANCE* parts[4] = {};
    T_INSTANCE* clouds = nullptr;
    void* gradients[4] = {};
    float rotation = 0.0f;
    uint8_t fog[4] = {};
};

// One light of a sky's ENV-LIGHT lines (stored; nothing in the game reads them).
struct SkyEnvLight {
    int32_t r = 0, g = 0, b = 0;
    float a = 0.0f, b2 = 0.0f;
    int32_t c = 0, d = 0;
    uint8_t kindPlusOne = 0;
    Vec3 direction{0.0f, 0.0f, 0.0f};
    uint8_t set = 0;
};

struct SkyFlareDef {
    int32_t slot = 0;
    int32_t image = 0;
    float a = 0.0f, b = 0.0f;
    uint8_t r = 0, g = 0, bl = 0, alpha = 0;
};

namespace Sky {
constexpr int32_t SETS = 2;
constexpr int32_t ENV_LIGHTS = 4;
constexpr int32_t FLARE_ARCHIVE_LENGTH = 16;
constexpr float DEGREES = 0.017453292f;

// Both sets emptied (their archives released), the sky-wide values back to their start.
void Reset();
// Reads a sky definition (its name, then its scope) into set 0 or 1.
void ReadScript(ScriptReader& reader, int32_t set);
// Nothing to wait for: true.
bool ReleaseStep();
// Streams the set's archive (into the bank when given); false (logged) when refused.
bool StreamSet(int32_t set, T_ARCBANK* bank);
// Once the set's archive is in: its model, instance (and first four parts), clouds and
// gradient material looked up; true once done (false while it streams or without one).
bool BindSet(int32_t set);
// Releases the set's archive and forgets what was bound from it.
void ReleaseSet(int32_t set);

// Hands the renderer the scene calls its sky-model drawing uses (placing, fading,
// refreshing and drawing an instance); without them the renderer draws no sky model.
// The game world's set-up calls it.
void InstallDrawCalls();

// Draws the current set: its instance when it has one, else its model.
void Render();
void DrawModel();
void DrawInstance();
void DrawClouds();

SkySet& GetSet(int32_t set);
int32_t GetCurrentSet();
void SetCurrentSet(int32_t set);
const Vec3& GetCentre();
void SetCentre(const Vec3& centre);
// 0..3; 0 until a TIME line sets it.
int32_t GetTimeOfDay();
void GetSunAngle(float* a, float* b);
const SkyEnvLight& GetEnvLight(int32_t i);
const std::vector<SkyFlareDef>& GetFlareDefs();
const char* GetFlareArchiveName();
} // namespace Sky

namespace SunFlares {
// Polled: streams the archive on the first call (into the bank slot when given) and
// answers false until it is in; then the images "sun_0".."sun_<n-1>" and `elements`
// elements are made and it answers true.
bool Load(T_ARCBANK* bank, void* bankSlot, const char* archiveName, int32_t imageCount, int32_t elements);
void Release();
void SetElement(int32_t element, int32_t image, float a, float b, uint8_t r, uint8_t g, uint8_t bl, uint8_t alpha);
void SetDip(float dip);
float GetDip();
void SetVisibility(float visibility);
// Stores the direction raised by the dip and normalised (a zero vector stays as it is).
void SetSunDirection(const Vec3& direction);
const Vec3& GetSunDirection();
void SetEnabled(bool on);
bool IsEnabled();
void Draw();
} // namespace SunFlares
