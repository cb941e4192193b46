#pragma once
// A small bobbing picture on a base picture at the top right corner of a menu box,
// showing that help (HelpIcon), a juror (JurorIcon) or a locked entry (LockedIcon) is
// there. Each kind lives in an archive of its own ("HelpIcon", "JurorIcon",
// "LockedIcon", each holding the pictures "HELPICON" and "HELPBASE") that the icon
// streams into the graphics bank on demand and releases again.
//
// The owner polls Load in its load step and Unload in its unload step, each until it
// answers true, calls SetShown every frame and Draw in its draw pass. An archive that
// is missing or fails to load ends the load with nothing to draw (logged). Unload waits
// for the archive to leave the list only when this icon held the last reference: a
// second icon of the kind or a parent screen may keep it listed.

#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"
#include "states/gui/GUIElement.h"

#include <cstdint>

class Archive;
class PCMaterial;

class HelpIcon : public GUIElement {
public:
    HelpIcon() : HelpIcon("HelpIcon") {}
    ~HelpIcon() override;

    // Polled: true once the pictures are there (or cannot be had).
    bool Load();
    // Polled: true once the archive is released and, unless others still hold it, gone.
    bool Unload();
    // Every frame: the icon grows toward full size (or shrinks away) by a fifth of the
    // way, and bobs with the running time in seconds.
    void SetShown(bool shown, float time);
    using GUIElement::Draw;
    // Centred on the rectangle's top right corner raised by 25 pixels: the base at
    // depth - 2, the icon over it at the depth.
    void Draw(const Rect& rect, uint32_t depth);

    const char* GetArchiveName() const { return archiveName; }
    Archive* GetArchive() const { return archive; }
    PCMaterial* GetIcon() const { return icon; }
    PCMaterial* GetBase() const { return base; }
    bool HasFailed() const { return failed; }
    float shownFactor = 0.0f;
    float bob = 0.0f;

protected:
    explicit HelpIcon(const char* name) : archiveName(name) {}

private:
    void Fail(const char* why);
    void Release();

    const char* archiveName;
    Archive* archive = nullptr;
    PCMaterial* icon = nullptr;
    PCMaterial* base = nullptr;
    bool fetched = false;
    bool failed = false;
    bool othersHold = false;
};

class JurorIcon : public HelpIcon {
public:
    JurorIcon() : HelpIcon("JurorIcon") {}
};

class LockedIcon : public HelpIcon {
public:
    LockedIcon() : HelpIcon("LockedIcon") {}
};
