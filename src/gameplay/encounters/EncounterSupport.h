#pragma once
// Small services the road's encounters share: the current juror's bonus values, paying a
// bonus onto the tally and the cash display, the spoken tips, and the crate that a biker
// or a rock knocks out of the trailer.

#include "core/Maths.h"

#include <cstdint>

class Archive;
class GSCollectableManager;
class T_ARCBANK;
struct MoverMgrDesc;
class GSTimedCratePickup;
class Juror;
class MoverMgr;
class Mover;
class CareerState;

namespace encounter {

// The bonus every encounter pays when the trading world names no juror.
constexpr int32_t kDefaultBonus = 100;
// The cash display's priority index of encounter bonuses.
constexpr int32_t kBonusCashPriority = 6;

// The current juror's value of a field, or the fallback without a juror.
int32_t JurorValue(int32_t Juror::*field, int32_t fallback = kDefaultBonus);
// The amount on the profile's bonus tally line and as a cash animation on the HUD.
void PayBonus(int32_t amount, int32_t tallyLine);
// A spoken tip of the trading world's tip list (nothing without one); whether it played.
bool PlayAudioTip(const char* name);
// The description of a manager of its own for one character of an encounter: one type,
// graphics in the given bank, no sound or physics budget, script and animation in the
// data bank.
MoverMgrDesc CharacterManagerDesc(const char* name, T_ARCBANK* graphicsBank, int32_t graphicsBytes,
                                  int32_t scriptBytes, int32_t animationBytes);
// Adds one character (its file, its graphics set, one mover, with an animation; its
// scripts may be swapped later) to its manager: the type id, or -1 (logged for `who`)
// without a manager or when refused.
int32_t AddCharacterType(MoverMgr* manager, const char* file, const char* graphics, const char* who);
// Streams an archive into the bank, or into the global list without one.
Archive* StreamInto(T_ARCBANK* bank, const char* name);
// The player's trailer in the running game, or null.
Mover* PlayerTrailer();
// The running career, or null.
CareerState* Career();
// The running game's collectable manager, or the one a test installs.
GSCollectableManager* Collectables();
void SetCollectablesForTests(GSCollectableManager* manager);

// How much cargo space the bikers take from a trailer with `used` space in it: 1 plus a
// random draw below half the used space (at least 1), never more than is aboard; 0 from
// an empty trailer.
int32_t StolenSpace(int32_t used);

// Throws a timed crate from a point: made on the manager, handed to the collectables with
// the archive, placed at `position` and launched with the velocity, an upward speed of
// 2.0 to 4.0 and a spin of up to plus or minus pi/2 about each axis. Null (logged
// "ERROR: Could not create stolen crate") when the collectables refuse it.
GSTimedCratePickup* ThrowStolenCrate(MoverMgr* manager, Archive* archive, const Vec3& position, const Vec3& velocity);

} // namespace encounter
