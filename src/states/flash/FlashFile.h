#pragma once
// A flash movie (FL1 file) and its player. The file stays in its archive's memory; the
// player keeps offsets into it, draws one frame on request and runs the sound commands
// of the frames that the playhead has passed. Timing belongs to the dialog showing it.

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"
#include "scene/PCMaterial.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Archive;

// Where a movie draws: the renderer in the game, a recording one in tests.
class FlashCanvas {
public:
    virtual ~FlashCanvas() = default;
    virtual void DrawImage(PCMaterial* material, const PCMaterial::ScreenVertex* vertices, int32_t count) = 0;
    virtual void SetBlendMode(int32_t code) = 0;
    virtual void SetMaskPass(uint32_t pass) = 0;
    virtual void DrawTriangles(const GrScreenVertex* vertices, int32_t count) = 0;
};
// The canvas that draws through the 2D renderer.
FlashCanvas& RendererFlashCanvas();

// Takes the image quads that follow a SetVariable command.
class FlashVariableHandler {
public:
    virtual ~FlashVariableHandler() = default;
    // True when the quad is also drawn as usual.
    virtual bool OnVariable(const char* variable, const PCMaterial::ScreenVertex* vertices, PCMaterial* image,
                            PCMaterial* overlay, uint32_t addColour) = 0;
};

// The sound side of a movie: its frame cursor and its voices.
class FlashSoundTarget {
public:
    virtual ~FlashSoundTarget() = default;
    virtual int32_t& FrameCursor() = 0;
    // Called before each frame's commands run (the sound player restores ducking).
    virtual void BeginFrame() {}
    virtual void Play(uint32_t sound, bool loop) = 0;
    virtual void Stop(uint32_t sound) = 0;
};

class FlashFile {
public:
    enum Code : uint32_t {
        kSetColour = 0, kSetAddColour = 1, kDrawImage = 2, kSetTranslation = 3, kSetMatrix = 4,
        kDrawShape = 5, kBeginMask = 6, kEndMask = 7, kUseMask = 8, kReserved = 9,
        kRunSound = 10, kSetVariable = 11, kEndOfFrame = 15
    };

    FlashFile();
    ~FlashFile();
    FlashFile(const FlashFile&) = delete;
    FlashFile& operator=(const FlashFile&) = delete;

    // Parses the movie's "fl1" (or "<subName>_fl1") file once and looks up its images
    // ("IM_n", "IM_no1", or "<subName>_IM_n" when the images are not shared). A missing
    // or damaged file leaves an empty movie (logged); the archive records the attempt.
    void Parse(Archive* archive, void* soundBank, const char* subName, bool sharedImages);
    // Parses bytes that outlive the player, with no images. False (logged) when the file
    // is damaged: the movie is then empty.
    bool ParseData(const uint8_t* data, size_t size);
    bool IsParsed() const { return m_Archive != nullptr || m_Data != nullptr; }
    Archive* GetArchive() const { return m_Archive; }

    // Draws one frame into rect (2D layer pixels) from the draw order in depth, which
    // advances; tint multiplies every colour.
    void Render(int32_t frame, const Rect& rect, int32_t* depth, uint32_t tint, FlashVariableHandler* handler,
                FlashCanvas* canvas = nullptr);
    // Runs the sound commands of the frames from the target's cursor up to, not
    // including, frame.
    void RunSoundCommands(int32_t frame, FlashSoundTarget* sfx);

    int32_t FindLabelIndex(const char* name) const;
    const char* GetLabelName(int32_t index) const;
    int32_t GetLabelFrame(int32_t index) const;
    int32_t FindLabelFrame(const char* name) const;
    int32_t GetLabelCount() const { return static_cast<int32_t>(m_LabelCount); }

    void ScaleToRect(float x, float y, float* outX, float* outY) const;

    uint32_t ModulateColour(const float* rgba) const;
    uint32_t AddColour(const float* rgb) const;
    static uint32_t MaskColour(const float* rgb);

    uint32_t GetVersion() const { return m_Version; }
    uint32_t GetFrameRate() const { return m_FrameRate; }
    int32_t GetFrameCount() const { return static_cast<int32_t>(m_Counts[kFrames]); }
    uint32_t GetImageCount() const { return m_Counts[kImages]; }
    uint32_t GetSoundCommandCount() const { return m_Counts[kSounds]; }
    uint32_t GetVariableCount() const { return m_Counts[kVariables]; }
    uint32_t GetShapeCount() const { return m_Counts[kShapes]; }
    const float* GetBounds() const { return m_Bounds; }
    const float* GetStageSize() const { return m_Stage; }
    const float* GetDisplay() const { return m_Display; }
    const Rect& GetStageRect() const { return m_StageRect; }
    // Name of callback variable k, or null.
    const char* GetVariableName(int32_t k) const;
    PCMaterial* GetImage(int32_t index) const;
    // Replaces image and overlay index (0-based); false when the index is outside.
    bool SetImage(int32_t index, PCMaterial* image, PCMaterial* overlay);
    PCMaterial* GetOverlay(int32_t index) const;
    // Offset of the first record array (for the layout of each version).
    size_t GetRecordsOffset() const { return m_Records; }

private:
    enum CountIndex {
        kImages, kFrames, kColours, kAddColours, kPlacements, kTranslations, kMatrices, kShapes,
        kSpares, kSounds, kVariables, kCountCount
    };
    bool ParseBytes(const uint8_t* data, size_t size);
    void Clear();
    float F(size_t offset) const;
    uint32_t U(size_t offset) const;
    uint16_t Word(size_t offset) const;
    const float* Record(CountIndex array, int32_t k, float* out, int floats) const;
    void DrawImage(int32_t k, const Rect& rect, int32_t* depth, int32_t variable, FlashVariableHandler* handler,
                   FlashCanvas& canvas);
    void DrawShape(int32_t k, int32_t* depth, int32_t maskState, FlashCanvas& canvas);
    bool LabelsUsable() const;

    uint32_t m_Counts[kCountCount] = {};
    std::vector<PCMaterial*> m_Images;
    std::vector<PCMaterial*> m_Overlays;
    float m_Bounds[4] = {};
    float m_Stage[2] = {};
    float m_Display[4] = {};
    uint32_t m_FrameRate = 0;
    uint32_t m_Version = 0;
    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Labels = 0;  // 0: no label table
    uint32_t m_LabelCount = 0;
    size_t m_Records = 0;
    size_t m_Arrays[kCountCount] = {};  // offset of each record array (images, frames unused)
    size_t m_PointCounts = 0;
    size_t m_Points = 0;
    std::vector<size_t> m_ShapeTable;  // offset of each shape's first point
    std::vector<size_t> m_FrameTable;  // offset of each frame's first word
    // Drawing state carried from command to command (neutral at the start).
    uint32_t m_ColourMode = 0;
    int32_t m_Colour = -1;
    int32_t m_AddColour = -1;
    int32_t m_Translation = -1;
    int32_t m_Matrix = -1;
    Archive* m_Archive = nullptr;
    uint32_t m_Tint = 0xFFFFFFFF;
    Rect m_StageRect;
};
