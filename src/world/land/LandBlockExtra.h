#pragma once
// LandBlockExtra: an object a land-block record can carry for the level ("LANDBLOCKEXTRA
// kind record { LANDBLOCKEXTRA { ANIMATOR { ... } ... } }" in a level script). An extra
// with an ANIMATOR entry takes one of the land's six animator lists while its block
// loads; the block's land script fills that list ("SUPERANIMATOR { INSTANCE name n ...
// ANIMATOR <graph> ... }" over the block's scene and the animations of its graphics
// archive), and the land steps it while the block is in. The game's own extras derive
// from this class; the world's land-block extra factory makes them by kind (the plain
// extra when the game has installed none).
//
// Game thread only.

#include <cstdint>

class AnimatorList;
class LandBlock;
class ScriptReader;

class LandBlockExtra {
public:
    LandBlockExtra() = default;
    virtual ~LandBlockExtra();
    LandBlockExtra(const LandBlockExtra&) = delete;
    LandBlockExtra& operator=(const LandBlockExtra&) = delete;

    // The block starts loading.
    virtual void BeginLoad() {}
    // True without an animator list, else once the list runs.
    virtual bool IsReady();
    // Each step while the block loads: an extra with an animator takes a free animator
    // list (none free: it stays without one, logged once) and starts it on the block's
    // graphics archive, then steps it.
    virtual void Start();
    // The block is active.
    virtual void Update();
    // The block goes: the animator list is cleared and given back.
    virtual void Release();
    // Every step for every record with an extra, loaded or not.
    virtual void UpdateRecord() {}
    virtual void UpdateAnimators();
    virtual void PostUpdate() {}
    // Before the block is drawn; true when the extra drew in its place.
    virtual bool PreRender() { return false; }
    // "LANDBLOCKEXTRA" "{" ... "}": each ANIMATOR entry gives the extra an animator (its
    // words are skipped). False without the word "LANDBLOCKEXTRA".
    virtual bool ReadScript(ScriptReader& reader);

    // The plain extra, for any kind.
    static LandBlockExtra* Create(int32_t kind);
    // The level-script command "LANDBLOCKEXTRA" kind record { ... }.
    static void CommandLandBlockExtra(ScriptReader& reader);

    LandBlock* m_Owner = nullptr;
    AnimatorList* m_Animators = nullptr;
    uint8_t m_HasAnimator = 0;
    uint32_t m_Word = 0;

private:
    bool m_NoListLogged = false;
};

// "SUPERANIMATOR" and its scope, for the block whose land script runs (null: skipped).
void CommandSuperAnimator(ScriptReader& reader, LandBlock* block);
