#pragma once
// The game's land-block extra: besides the plain extra's animators, a block carries its
// park instance (the parked-truck model shown at the career's town), its quad-damage
// pickup name and up to three hidden objects ("HST") that vanish for good once the
// player drives through their trigger. The hidden objects live in the program's one
// table (g_HiddenObjects), which the profile saves.
//
// Script, inside the LANDBLOCKEXTRA command's scope after the plain extra's part:
//   GSLANDBLOCKEXTRA
//   {
//       HST { count name triggerType triggerNumber ... }
//       PARK_INST { name }
//       QUADDAMAGE { name }
//   }
// An unknown word, a count outside 0 to 3, more hidden objects than the extra or the
// table holds, or a missing brace is reported; nothing is written past an array.

#include "world/land/LandBlockExtra.h"

#include <cstdint>

class T_INSTANCE;

class GSLandBlockExtra : public LandBlockExtra {
public:
    static constexpr int32_t MAX_HIDDEN = 3;
    static constexpr int32_t NAME_BYTES = 32;

    // Kind 0 this class; kind 1 the transporter; other kinds none.
    static LandBlockExtra* Create(int32_t kind);

    bool ReadScript(ScriptReader& reader) override;
    void Update() override;
    void Release() override;
    void PostUpdate() override;

    // The block is in: collected hidden objects hidden, the park instance found and
    // shown or hidden as it was last set, and (outside missions) the quad-damage pickup
    // put in the world.
    virtual void Activate();
    virtual void Deactivate();
    // The player's truck passing a hidden object's trigger collects it.
    void UpdateTriggers();
    void ShowPark();
    void HidePark();
    // Every active block's park hidden.
    static void HideAllParks();
    // Every block's park hidden but the one of block `blockId` (-1: none), which shows.
    // A block that is not in yet keeps the choice and shows or hides its park when it
    // comes in, so the destination's parked truck is there whenever the player arrives.
    static void ShowOnlyPark(int32_t blockId);

    int32_t m_HiddenCount = 0;
    int32_t m_Hidden[MAX_HIDDEN] = {-1, -1, -1};
    T_INSTANCE* m_ParkInstance = nullptr;
    char m_ParkName[NAME_BYTES] = {};
    char m_QuadDamageName[NAME_BYTES] = {};
    // The block's archive while it is registered with the game's collectables for the
    // quad-damage pickup (at the land's first action point of kind 704).
    class Archive* m_QuadArchive = nullptr;
    uint8_t m_ParkShown = 0;
    bool m_Active = false;

private:
    void PlaceQuadDamage();
    bool ReadGameScope(ScriptReader& reader);
    bool ReadHidden(ScriptReader& reader);
    T_INSTANCE* FindNode(const char* name) const;
};
