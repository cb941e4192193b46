#pragma once
// What the HUD reads of the running game: the player's vehicle (the mover handed to the
// player, its speed and its health as the damage needle's value) and the in-game sample
// archive. The in-game state installs these links when it is made and takes them away
// when it goes; the map archive and its colour stay the land's (the default links).
// Installing also lets the player's vehicle show and hide the HUD's speedometer and map
// as its control mode changes.

class InGameHudLinks {
public:
    static void Install();
    static void Remove();
};
