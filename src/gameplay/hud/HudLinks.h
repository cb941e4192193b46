#pragma once
// What the HUD reads of the game around it, behind one small interface: the player's
// vehicle (its object, speed, damage and drain flag), the in-game state's graphics bank,
// and the land's map archive with its overlay colour. The in-game state installs its own
// links while it runs; the default links answer: no vehicle, the "Graphics" bank, no
// sounds, and the land's map archive and "MAPFILE" colour.

#include <cstdint>

class Archive;
class PositionedObject;
class SampleArchive;
class T_ARCBANK;

class HudLinks {
public:
    virtual ~HudLinks() = default;

    // ---- The player's vehicle ----
    // Its object (the map's centre), null while there is none.
    virtual PositionedObject* PlayerVehicle() { return nullptr; }
    // Its speed in metres per second and its damage in percent (0 without a vehicle).
    virtual float PlayerSpeed() { return 0.0f; }
    virtual float PlayerDamage() { return 0.0f; }
    // Sets the truck's drain flag for this step (the drain meter does while it drains).
    virtual void SetPlayerDrain() {}

    // ---- The in-game state ----
    // The bank the speedometer and the journey's map are streamed into.
    virtual T_ARCBANK* InGameGraphicsBank();
    // The in-game sample archive ("inGameSounds": the clocks' "timerWarning" and
    // "timerExpiry"); null while the in-game state has none.
    virtual SampleArchive* InGameSounds() { return nullptr; }

    // ---- The land's map archive ----
    // Polled: true once the archive of that name is loaded (into the bank, else the
    // plain archive list); an archive of another name is released first.
    virtual bool LoadMapArchive(const char* name, T_ARCBANK* bank);
    // Polled: true once no map archive is held or listed any more.
    virtual bool ReleaseMapArchive();
    // The archive LoadMapArchive reported loaded, null before.
    virtual Archive* GetMapArchive();
    // The map's overlay colour (the level's "MAPFILE" colour), white until set.
    virtual void GetMapColour(uint8_t* r, uint8_t* g, uint8_t* b);
};

// The links in use (the default ones until a part installs its own; null puts the
// default back).
HudLinks& GetHudLinks();
void SetHudLinks(HudLinks* links);
