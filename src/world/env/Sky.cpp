/*
 * Reads a sky definition from script, keeps it in one of two sets, and draws the current set
 * around the sky centre. ReadScript fills in names and settings and passes the lighting values
 * straight to the renderer; StreamSet then starts the archive by name, and BindSet, called again
 * until it answers true, looks up the instances that the draw calls need. Until then the pointers
 * are null and drawing does nothing. The flare code at the end keeps its own state and archive,
 * and shares only the dip value, which the sky script sets.
 */
#include "world/env/Sky.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Everything the sky remembers between calls. The sets own their archives through raw pointers, so
// overwriting this record without ReleaseSet first would lose them.
struct SkyState {
    SkySet sets[Sky::SETS];
    int32_t current = 0;
    Vec3 centre{0.0f, 0.0f, 0.0f};
    float sunAngle[2] = {0.0f, 0.0f};
    int32_t timeOfDay = 0;
    char flareArchive[Sky::FLARE_ARCHIVE_LENGTH] = {};
    std::vector<SkyFlareDef> flares;
    int32_t flaresRead = 0;
    SkyEnvLight lights[Sky::ENV_LIGHTS];
};

// Built on the first call, so code that runs during static start-up in another file can use it
// without depending on initialisation order.
SkyState& SkyOf() {
    static SkyState s;
    return s;
}

// Folds every index into the array: 1 stays 1, anything else, such as -1 or 2, becomes 0. The
// callers index the sets without a further check.
int32_t ClampSet(int32_t set) { return set == 1 ? 1 : 0; }

// What the renderer's sky-model drawing asks of a scene instance.
void SkySetMatrix(T_INSTANCE* instance, const D3DMATRIX& matrix) { instance->SetWorldMatrix(&matrix.m[0][0]); }
void SkySetAlpha(T_INSTANCE* instance, float alpha) { instance->SetAlpha(alpha); }
void SkyAdvance(T_INSTANCE* instance, float seconds) { instance->AdvanceAnim(seconds); }
void SkyDraw(T_INSTANCE* instance) { instance->Draw(); }
// The renderer is handed the address of this table, so it has static lifetime rather than living
// on a caller's stack.
const SkyInstanceCalls kSkyInstanceCalls = {&SkySetMatrix, &SkySetAlpha, &SkyAdvance, &SkyDraw};

// "<prefix><name><suffix>" into the field, cut (logged) when it does not fit.
void SetName(char* field, const char* prefix, const char* name, const char* suffix, const char* what) {
    // The eight spare bytes leave room for the short prefix and suffix around a full-length token;
    // the field itself then keeps at most 31 characters and the terminator.
    char buffer[SCRIPT_TOKEN_SIZE + 8];
    snprintf(buffer, sizeof(buffer), "%s%s%s", prefix, name, suffix);
    if (!StrCopyCut(field, SkySet::NAME_LENGTH, buffer)) {
        DebugPrint("WARNING: Sky: the %s %s is longer than %d characters; it is cut\n", what, buffer,
                   SkySet::NAME_LENGTH - 1);
    }
}

void SetModelNames(SkySet& set, const char* name) {
    SetName(set.modelName, "", name, "", "model name");
    SetName(set.instanceName, "e_", name, "", "instance name");
}

uint8_t Byte(int value) { return static_cast<uint8_t>(value); }

// Every argument is read before the number is checked, so an ignored light still leaves the reader
// at the next word of the scope.
void ReadEnvLight(ScriptReader& reader) {
    SkyState& s = SkyOf();
    const int32_t number = reader.ReadInt();
    const int32_t kind = reader.ReadInt();
    // Separate initialisers run left to right, so the values come off the script in order. As
    // arguments of one call their order would be unspecified.
    const float a = reader.ReadFloat(), b = reader.ReadFloat();
    const float c = reader.ReadFloat(), d = reader.ReadFloat();
    const int32_t r = reader.ReadInt(), g = reader.ReadInt(), bl = reader.ReadInt();
    Vec3 dir;
    dir.x = reader.ReadFloat();
    dir.y = reader.ReadFloat();
    dir.z = reader.ReadFloat();
    if (number < 0 || number >= Sky::ENV_LIGHTS) {
        DebugPrint("WARNING: Sky: ENV-LIGHT %d is outside 0 to %d; it is ignored\n", number, Sky::ENV_LIGHTS - 1);
        return;
    }
    // Light 0 starts a new list: the kinds of all four lights are cleared, and lights 1 to 3 count
    // again only when their own lines follow. Their other fields keep the old values.
    if (number == 0) {
        for (SkyEnvLight& l : s.lights) l.kindPlusOne = 0;
    }
    SkyEnvLight& l = s.lights[number];
    l.kindPlusOne = static_cast<uint8_t>(static_cast<uint32_t>(kind) + 1u); // a byte: wider kinds keep their low byte
    l.a = a;
    l.b2 = b;
    // Scales a fraction to 0..255 and drops the remainder: 0.5 gives 127.5, stored as 127. Nothing
    // clamps a value above 1.
    l.c = TruncToInt(c * 255.0f);
    l.d = TruncToInt(d * 255.0f);
    l.r = r;
    l.g = g;
    l.b = bl;
    // The script's direction is stored reversed: (0, -1, 0) becomes (0, 1, 0).
    l.direction = Vec3{-dir.x, -dir.y, -dir.z};
    l.set = 1;
}

} // namespace

namespace Sky {

void InstallDrawCalls() { GrSetSkyInstanceCalls(&kSkyInstanceCalls); }

void Reset() {
    SkyState& s = SkyOf();
    // The archives go first, because the assignment below wipes the pointers needed to release
    // them.
    for (int32_t i = 0; i < SETS; ++i) ReleaseSet(i);
    s = SkyState{};
}

// Reads the name, then words until the closing brace. Each branch must take exactly the arguments
// its word carries, even unused ones, or the leftovers would be read as words. Renderer settings
// take effect as their lines are met, whichever set is being read.
void ReadScript(ScriptReader& reader, int32_t setIndex) {
    SkyState& s = SkyOf();
    SkySet& set = s.sets[ClampSet(setIndex)];
    // Put back to 1 for each definition, so one without a SPECULAR-BRIGHTNESS-XBOX line does not
    // inherit the previous sky's value.
    GrSetSpecularBrightness(1.0f);
    // The pointer is into the reader's token, so all three names are made before the next read.
    // The name "dusk" gives archive "dusk.arc", model "dusk" and instance "e_dusk"; a MODEL0 or
    // SKY-INSTANCE line may replace the last two later.
    const char* name = reader.NextToken();
    SetName(set.archiveName, "", name, ".arc", "archive name");
    SetModelNames(set, name);
    GrSetOptionalStateParams(0.0f, 0.0f, 0.0f, 0.0f);
    if (!reader.ExpectToken("{")) {
        reader.Error("Expected open scope in Sky scope");
        return;
    }
    for (;;) {
        const char* token = reader.NextToken();
        if (!reader.HasToken()) {
            reader.Error(", EOF encountered in Sky scope");
            return;
        }
        // The word is kept: reading the arguments reuses the reader's token.
        char word[64];
        StrCopyCut(word, sizeof(word), token);
        auto is = [&word](const char* w) { return strcmp(word, w) == 0; };
        if (is("}")) return;
        if (is("MODEL0") || is("SKY-INSTANCE")) {
            SetModelNames(set, reader.NextToken());
        } else if (is("MODEL1") || is("ROTATE1") || is("FOG1")) {
            // Taken without an argument.
        } else if (is("CLOUD-INSTANCE")) {
            SetName(set.cloudName, "", reader.NextToken(), "", "cloud instance name");
        } else if (is("ROTATE0")) {
            // Script degrees become radians here: 90 is stored as about 1.5708.
            set.rotation = reader.ReadFloat() * DEGREES;
        } else if (is("BLOOM")) {
            // Read only to step over the three values, as in the other branches that discard what
            // they read.
            for (int i = 0; i < 3; ++i) reader.ReadFloat();
        } else if (is("FOG0")) {
            // Each value keeps its low byte, so 255 stays 255 but 256 becomes 0.
            for (uint8_t& f : set.fog) f = Byte(reader.ReadInt());
        } else if (is("FOG-XBOX") || is("FOG-GC") || is("FOG-PS2")) {
            for (int i = 0; i < 4; ++i) reader.ReadInt();
            reader.ReadFloat();
            reader.ReadFloat();
        } else if (is("ENV-LIGHT")) {
            ReadEnvLight(reader);
        } else if (is("SUNANGLE")) {
            s.sunAngle[0] = reader.ReadFloat();
            s.sunAngle[1] = reader.ReadFloat();
            // The pair is kept in script order but handed over second value first; the direction
            // words below swap their pairs the same way.
            GrSetSunAngle(s.sunAngle[1], s.sunAngle[0]);
        } else if (is("AMBIENT-COLOUR") || is("AMBIENT-COLOUR-XBOX") || is("LIGHT-COLOUR") || is("USER-COLOUR") ||
                   is("USER2-COLOUR")) {
            const int32_t r = reader.ReadInt(), g = reader.ReadInt(), b = reader.ReadInt();
            if (is("LIGHT-COLOUR")) {
                GrSetLightColour(r, g, b);
            } else if (is("USER-COLOUR")) {
                GrSetUserColour(r, g, b);
            } else if (is("USER2-COLOUR")) {
                GrSetUser2Colour(r, g, b);
            } else {
                // Reached by both AMBIENT-COLOUR and its XBOX form, so when a scope has both, the
                // later line wins.
                GrSetAmbientColour(r, g, b);
            }
        } else if (is("AMBIENT-COLOUR-GC") || is("SHADOW-COLOUR")) {
            for (int i = 0; i < 3; ++i) reader.ReadInt();
        } else if (is("SPECULAR-BRIGHTNESS")) {
            reader.ReadFloat();
        } else if (is("SPECULAR-BRIGHTNESS-XBOX")) {
            GrSetSpecularBrightness(reader.ReadFloat());
        } else if (is("USER-DIR") || is("USER2-DIR") || is("SHADOW-DIR")) {
            const float a = reader.ReadFloat(), b = reader.ReadFloat();
            if (is("USER-DIR")) {
                GrSetUserDir(b, a);
            } else if (is("USER2-DIR")) {
                GrSetUser2Dir(b, a);
            } else {
                GrSetShadowDir(b, a);
            }
        } else if (is("SHADOW-INTENSITY")) {
            GrSetShadowIntensity(reader.ReadFloat());
        } else if (is("FLAREDIP")) {
            SunFlares::SetDip(reader.ReadFloat());
        } else if (is("NUMFLARES")) {
            int32_t n = reader.ReadInt();
            if (n < 0 || n > 64) {
                DebugPrint("WARNING: Sky: NUMFLARES %d is outside 0 to 64; no flares are kept\n", n);
                n = 0;
            }
            // Sizes the list with default entries and starts filling from the front again, so this
            // line has to come before the LENSFLARE lines it counts.
            s.flares.assign(static_cast<size_t>(n), SkyFlareDef{});
            s.flaresRead = 0;
        } else if (is("LENSFLAREARC")) {
            const char* word = reader.NextToken();
            if (!StrCopyCut(s.flareArchive, sizeof(s.flareArchive), word)) {
                DebugPrint("WARNING: Sky: LENSFLAREARC %s is longer than %d characters; it is cut\n", word,
                           FLARE_ARCHIVE_LENGTH - 1);
            }
        } else if (is("LENSFLARE")) {
            // Filled completely before the room check, so a surplus line is still consumed. After
            // NUMFLARES 2, a third LENSFLARE is read and dropped.
            SkyFlareDef f;
            f.slot = reader.ReadInt();
            f.image = reader.ReadInt();
            f.a = reader.ReadFloat();
            f.b = reader.ReadFloat();
            f.r = Byte(reader.ReadInt());
            f.g = Byte(reader.ReadInt());
            f.bl = Byte(reader.ReadInt());
            f.alpha = Byte(reader.ReadInt());
            if (s.flaresRead < static_cast<int32_t>(s.flares.size())) s.flares[static_cast<size_t>(s.flaresRead++)] = f;
        } else if (is("TIME")) {
            const int32_t t = reader.ReadInt();
            // A time outside 0 to 3 leaves the earlier one in place.
            if (t >= 0 && t <= 3) s.timeOfDay = t;
        } else if (word[0] != '\0') {
            reader.Error("unrecognised word in Sky scope");
        }
    }
}

bool ReleaseStep() { return true; }

bool StreamSet(int32_t setIndex, T_ARCBANK* bank) {
    SkySet& set = SkyOf().sets[ClampSet(setIndex)];
    // Makes repeated calls harmless: a set that already has its archive answers true without
    // streaming again, and one that has no name yet answers false without a log line.
    if (set.archive != nullptr || set.archiveName[0] == '\0') return set.archive != nullptr;
    set.archive = bank ? bank->StreamArchive(set.archiveName, -1, -1, 0) : StreamArchive(set.archiveName, -1);
    if (set.archive == nullptr) DebugPrint("ERROR: Sky: the sky archive %s did not stream\n", set.archiveName);
    return set.archive != nullptr;
}

bool BindSet(int32_t setIndex) {
    SkySet& set = SkyOf().sets[ClampSet(setIndex)];
    // Streaming takes time, so the caller polls: false here means not yet, or no archive at all.
    if (set.archive == nullptr || !set.archive->IsLoaded()) return false;
    ArchivePC* a = static_cast<ArchivePC*>(set.archive);
    set.model = static_cast<T_INSTANCE*>(a->GetInstance(set.modelName, false));
    set.instance = static_cast<T_INSTANCE*>(a->GetInstance(set.instanceName, false));
    for (int32_t i = 0; i < 4; ++i) {
        // An instance with fewer than four children leaves the remaining parts null, as does a
        // missing instance.
        set.parts[i] = set.instance && i < set.instance->GetChildCount() ? set.instance->GetChild(i) : nullptr;
    }
    set.clouds = set.cloudName[0] ? static_cast<T_INSTANCE*>(a->GetInstance(set.cloudName, false)) : nullptr;
    // One gradient material serves every part here.
    void* grad = a->GetMaterial("grad");
    for (void*& g : set.gradients) g = grad;
    return true;
}

void ReleaseSet(int32_t setIndex) {
    SkySet& set = SkyOf().sets[ClampSet(setIndex)];
    // The bound pointers came from the archive, so they are dropped before it goes and no draw can
    // reach a released instance.
    set.model = set.instance = set.clouds = nullptr;
    for (T_INSTANCE*& p : set.parts) p = nullptr;
    for (void*& g : set.gradients) g = nullptr;
    if (set.archive) ReleaseArchive(&set.archive);
}

void DrawModel() {
    const SkySet& set = SkyOf().sets[SkyOf().current];
    if (set.model == nullptr) return;
    const SkyModelPair pair{set.model, nullptr};
    GrDrawSkyModels(&pair, set.rotation, set.rotation, 1.0f);
}

void DrawClouds() {
    const SkySet& set = SkyOf().sets[SkyOf().current];
    if (set.clouds == nullptr) return;
    const SkyModelPair pair{set.clouds, nullptr};
    GrDrawSkyModels(&pair, set.rotation, set.rotation, 1.0f);
}

void DrawInstance() {
    SkyState& s = SkyOf();
    T_INSTANCE* instance = s.sets[s.current].instance;
    if (instance == nullptr) return;
    GrSetLodDistance(5000.0f);
    GrSetOptionalState(0);
    Matrix4 m = Matrix4::Identity();
    // Row 3 of the matrix holds the translation, so the instance moves to the sky centre with no
    // turn or scale.
    m.at(3, 0) = s.centre.x;
    m.at(3, 1) = s.centre.y;
    m.at(3, 2) = s.centre.z;
    instance->SetWorldMatrix(m.m);
    // Zero seconds: the animation is refreshed for drawing without moving on in time.
    instance->AdvanceAnim(0.0f);
    instance->Draw();
    // Pairs with the 0 set above. The early return for a missing instance comes before both, so
    // the state is never left switched off.
    GrSetOptionalState(1);
}

void Render() {
    SkyState& s = SkyOf();
    if (s.sets[s.current].instance != nullptr) {
        DrawInstance();
    } else {
        DrawModel();
    }
}

SkySet& GetSet(int32_t set) { return SkyOf().sets[ClampSet(set)]; }
int32_t GetCurrentSet() { return SkyOf().current; }
// Clamping here is what lets the draw functions index the sets with the current value directly.
void SetCurrentSet(int32_t set) { SkyOf().current = ClampSet(set); }
const Vec3& GetCentre() { return SkyOf().centre; }
void SetCentre(const Vec3& centre) { SkyOf().centre = centre; }
int32_t GetTimeOfDay() { return SkyOf().timeOfDay; }
void GetSunAngle(float* a, float* b) {
    if (a) *a = SkyOf().sunAngle[0];
    if (b) *b = SkyOf().sunAngle[1];
}
// An index out of range answers light 0 rather than failing.
const SkyEnvLight& GetEnvLight(int32_t i) { return SkyOf().lights[i >= 0 && i < ENV_LIGHTS ? i : 0]; }
const std::vector<SkyFlareDef>& GetFlareDefs() { return SkyOf().flares; }
const char* GetFlareArchiveName() { return SkyOf().flareArchive; }

} // namespace Sky

namespace {

struct FlareState {
    std::vector<Sprite2D*> images;
    std::vector<LensFlareElement> elements;
    Archive* archive = nullptr;
    int32_t imageCount = 0;
    float dip = 0.0f;
    float visibility = 0.0f;
    Vec3 sun{0.0f, 1.0f, 0.0f};
    bool enabled = false;
};

FlareState& F() {
    static FlareState f;
    return f;
}

} // namespace

namespace SunFlares {

bool Load(T_ARCBANK* bank, void* bankSlot, const char* archiveName, int32_t imageCount, int32_t elements) {
    FlareState& f = F();
    // The first call only starts the stream and answers false. If no archive came back, the
    // pointer is still null and the next call tries again.
    if (f.archive == nullptr) {
        f.images.clear();
        f.elements.clear();
        f.archive = bankSlot ? StreamArchiveToSlot(archiveName, -1, static_cast<T_BANKSLOT*>(bankSlot), -1)
                    : bank   ? bank->StreamArchive(archiveName, -1, -1, 0)
                             : StreamArchive(archiveName, -1);
        return false;
    }
    if (!f.archive->IsLoaded()) return false;
    f.imageCount = imageCount < 0 ? 0 : (imageCount > 16 ? 16 : imageCount);
    // Each call once the archive is in rebuilds both lists, so stop polling at the first true, and
    // call SetElement only after it; earlier elements would be blanked.
    f.images.assign(static_cast<size_t>(f.imageCount), nullptr);
    f.elements.assign(static_cast<size_t>(elements < 0 ? 0 : (elements > 64 ? 64 : elements)), LensFlareElement{});
    for (int32_t i = 0; i < f.imageCount; ++i) {
        char name[16];
        snprintf(name, sizeof(name), "sun_%d", i);
        auto* image = static_cast<Sprite2D*>(static_cast<ArchivePC*>(f.archive)->GetImage(name, false));
        if (image) image->SetBlend(0);
        f.images[static_cast<size_t>(i)] = image;
    }
    return true;
}

void Release() {
    FlareState& f = F();
    if (f.archive) ReleaseArchive(&f.archive);
    // The elements hold sprite pointers taken from the archive, so they are emptied along with the
    // images.
    f.images.clear();
    f.elements.clear();
    f.imageCount = 0;
}

void SetElement(int32_t element, int32_t image, float a, float b, uint8_t r, uint8_t g, uint8_t bl, uint8_t alpha) {
    FlareState& f = F();
    // Ignored until Load has made the elements, and for an index beyond them.
    if (f.archive == nullptr || element < 0 || element >= static_cast<int32_t>(f.elements.size())) return;
    LensFlareElement& e = f.elements[static_cast<size_t>(element)];
    e.position = a;
    e.size = b;
    e.red = r;
    e.green = g;
    e.blue = bl;
    e.alpha = alpha;
    // An image number out of range, or an image that was not found, leaves the element without a
    // sprite.
    e.sprite = image >= 0 && image < f.imageCount ? f.images[static_cast<size_t>(image)] : nullptr;
}

void SetDip(float dip) { F().dip = dip; }
float GetDip() { return F().dip; }
void SetVisibility(float visibility) { F().visibility = visibility; }
// The dip is added at the time of the call, so a later SetDip shows only when the direction is set
// again. With a dip of 1, (1, 0, 0) becomes (1, 1, 0) and is stored as about (0.707, 0.707, 0).
void SetSunDirection(const Vec3& direction) {
    Vec3 d{direction.x, direction.y + F().dip, direction.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f) F().sun = Vec3{d.x / length, d.y / length, d.z / length};
}
const Vec3& GetSunDirection() { return F().sun; }
void SetEnabled(bool on) { F().enabled = on; }
bool IsEnabled() { return F().enabled; }
void Draw() {
    FlareState& f = F();
    const float sun[3] = {f.sun.x, f.sun.y, f.sun.z};
    // Visibility is scaled to a 16-bit range: 0.5 becomes 32767. The value is not clamped, so
    // callers keep it within 0 to 1.
    GrDrawLensFlare(f.elements.data(), static_cast<int32_t>(f.elements.size()),
                    static_cast<int32_t>(f.visibility * 65535.0f), sun);
}

} // namespace SunFlares
