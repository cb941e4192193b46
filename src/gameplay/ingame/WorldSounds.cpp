/*
 * Switches sound off or on in the loaded land blocks, then the movers, then the smashables.
 */
#include "gameplay/ingame/WorldSounds.h"

#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/movers/SmashableUserData.h"

void MuteWorldSounds(bool mute, int32_t blocks) {
    // A count above LOADED_ENTRIES is cut to it; zero or less skips only the blocks.
    for (int32_t i = 0; i < blocks && i < Land::LOADED_ENTRIES; ++i) {
        LandBlock* block = Land::GetLoadedBlock(i);
        if (block == nullptr) continue;
        if (mute) {
            block->StopPointSounds();
        } else {
            block->StartPointSounds();
        }
    }
    if (mute) {
        g_World.MuteMovers();
    } else {
        g_World.UnmuteMovers();
    }
    SmashableUserData::SetSoundVolumeScale(mute ? 0.0f : 1.0f);
}
