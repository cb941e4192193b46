#pragma once
// A loaded flash movie and the dialogs showing it. FlashData owns the parsed FlashFile,
// knows the movie's sound bank and answers frame, label and size questions once the
// movie is ready. FlashArcData streams the movie archive and its optional "_sfx" sample
// bank into archive banks by name. Loading and unloading are polled once per frame.
//
// A movie whose archive fails to stream or load is still ready, as an empty movie (no
// frames, logged), so that screens polling IsReady go on; a failed sound bank leaves the
// movie silent.

#include "states/flash/FlashFile.h"

#include <cstdint>

class Archive;
class FlashDialog;
class FlashSfx;
class SampleArchive;
class SoundArcBank_c;
class T_ARCBANK;

class FlashData {
public:
    static constexpr int kNameLength = 64;

    FlashData();
    virtual ~FlashData();
    FlashData(const FlashData&) = delete;
    FlashData& operator=(const FlashData&) = delete;

    // Runs the movie's sound commands up to frame on the dialog's sound player (nothing
    // with no player).
    virtual void OnSoundCommand(int32_t frame, FlashSfx* sfx);
    // True when the movie is parsed and usable; parses it once its archive has loaded.
    virtual bool IsReady();
    // Detaches every dialog and destroys the player; always true.
    virtual bool Unload();
    virtual bool IsIdle() { return true; }
    virtual bool HasMovie() { return m_Archive != nullptr; }
    // Duration and label count of the parsed movie.
    virtual void OnLoaded();

    // Uses an archive that is already loaded (and its sound bank) instead of streaming;
    // ignored while a player or an archive is held. The archive stays the caller's.
    void SetData(Archive* archive, const char* subName, SampleArchive* soundBank, bool sharedImages);
    // Draws frame into rect from the draw order depth; returns the advanced order.
    int32_t Render(const Rect& rect, int32_t depth, int32_t frame, uint32_t tint, FlashVariableHandler* handler,
                   FlashCanvas* canvas = nullptr);

    void AttachDialog(FlashDialog* dialog);
    // Unlinks a dialog on the list and stops its sounds; others are left alone.
    void DetachDialog(FlashDialog* dialog);
    void PlaySound(FlashSfx* sfx, int32_t n, bool loop);
    void StopSound(FlashSfx* sfx, int32_t n);

    // Frame queries: 0 (or null) until the movie is ready.
    int32_t GetNumFrames();
    float GetFrameRate();
    void GetSize(int32_t* width, int32_t* height);
    int32_t FindLabelIndex(const char* name);
    const char* GetLabelName(int32_t index);
    int32_t FindLabelFrame(const char* name);
    int32_t GetLabelFrame(int32_t index);
    // Replace or read image index (0-based) and its overlay; false (logged) when the
    // index is outside the movie's images.
    bool SetImage(int32_t index, PCMaterial* image, PCMaterial* overlay);
    bool GetImage(int32_t index, PCMaterial** image, PCMaterial** overlay);

    float GetDuration() const { return m_Duration; }
    int32_t GetLabelCount() const { return m_LabelCount; }
    FlashFile* GetFile() const { return m_File; }
    Archive* GetArchive() const { return m_Archive; }
    SampleArchive* GetSoundBank() const { return m_SoundBank; }
    FlashDialog* GetFirstDialog() const { return m_FirstDialog; }

protected:
    // Detaches every dialog, destroys the player, clears archive, bank and labels.
    void ClearPlayer();
    // Makes the player: parsed from the archive, or empty when `failed`.
    void BuildPlayer(bool failed);

    Archive* m_Archive = nullptr;
    FlashDialog* m_FirstDialog = nullptr;
    FlashFile* m_File = nullptr;
    float m_Duration = 0.0f;
    int32_t m_LabelCount = 0;
    SampleArchive* m_SoundBank = nullptr;
    char m_SubName[kNameLength] = {};
    bool m_HasSubName = false;
    bool m_SharedImages = false;
    // The archive could not be streamed or loaded: the movie is empty.
    bool m_LoadFailed = false;
};

class FlashArcData : public FlashData {
public:
    FlashArcData() = default;
    // Unloads once; a reference still held (the archive was streaming) is released.
    ~FlashArcData() override;

    // Streams the movie archive into archiveBank (the global list without a bank) and,
    // with a sound bank and a "<movie>_sfx.hdr" file, its sample bank; nothing when a
    // load is under way or done.
    void Load(const char* movieName, T_ARCBANK* archiveBank, T_ARCBANK* soundArcBank, const char* subName,
              uint32_t slotFlags);
    // Polled: releases what is held once the archive has stopped streaming; true when
    // the movie archive is gone (or someone else still holds it).
    bool Unload() override;
    // Lets go of the movie and its sounds at once, streaming or not (the program quitting:
    // every archive goes right after).
    void ReleaseNow();
    bool IsIdle() override { return m_MovieName[0] == '\0' && m_SoundName[0] == '\0'; }
    bool HasMovie() override { return !IsIdle(); }

    const char* GetMovieName() const { return m_MovieName; }
    const char* GetSoundName() const { return m_SoundName; }

private:
    T_ARCBANK* m_SoundArcBank = nullptr;
    T_ARCBANK* m_ArchiveBank = nullptr;
    char m_MovieName[kNameLength] = {};
    char m_SoundName[kNameLength] = {};
};
