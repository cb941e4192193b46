#pragma once
// The game's contact callbacks. When a level is set up for play they take the place of
// the world's own two: contact by contact they set the friction, restitution and
// softness that the physics step uses, drop the contacts a mover must pass through, keep
// the movers' land-contact fields, post the collision events the game's damage and cash
// rules work from, and note a hit between two vehicles on each of them. No damage or
// cash is applied here beyond what the events themselves do.

#include "platform/physics/Kit.h"

class World;

// Gives the world's three material pairs that involve movers the game's contact
// settings and callbacks. The pair of the second mover material with itself keeps the
// world's own settings.
void RegisterGameContactCallbacks(World& world);

// A mover of the mover material against the land and static objects.
bool OnGameObjectContact(McdIntersectResult* result, MdtContactGroup* group);
// A mover of the second mover material (rocks and other loose objects) against the land.
bool OnGameLooseObjectContact(McdIntersectResult* result, MdtContactGroup* group);
// Two movers, either of the mover material or one of each mover material.
bool OnGameMoverContact(McdIntersectResult* result, MdtContactGroup* group);

// The land material that loose objects always fall through.
constexpr int32_t kFallThroughMaterial = 27;
