// libFuzzer target for the in-game state's two script scopes: the block swaps'
// "BLOCKSWAPS" scope and the game's land-block extra ("LANDBLOCKEXTRA { } GSLANDBLOCKEXTRA
// { ... }"), over a land of four block records and the program's hidden-object table.
// The particle manager's script is the third. The input's first byte chooses the reader
// (its value modulo 3); the rest is the script. Nothing may be written past the swap
// table, the extra's three hidden objects, the table of five or the particle script's
// declared definitions, and its counts stay within their limits.

#include "core/ScriptReader.h"
#include "gameplay/ingame/ParticleScript.h"
#include "gameplay/world/GSBlockSwapManager.h"
#include "gameplay/world/GSLandBlockExtra.h"
#include "trading/world/HiddenObjects.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool SetUp() {
    Land::Init(4, 1);
    for (int32_t i = 0; i < 4; ++i) {
        LandBlock* record = Land::GetBlockRecord(i);
        std::snprintf(record->m_Name, sizeof record->m_Name, "blk%02d", i);
        record->m_BlockNumber = static_cast<int16_t>(i);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUp();
    (void)ready;
    if (size < 1 || size > 4096) return 0;
    ScriptReader reader;
    if (!reader.OpenBuffer(data + 1, static_cast<int>(size - 1), "fuzz")) return 0;
    if (data[0] % 3 == 2) {
        GSParticleScript script;
        script.ReadAll(reader);
        if (script.GetDefinitionCount() > script.GetDeclaredCount() ||
            script.GetDeclaredCount() > GSParticleScript::kMaxDefinitions ||
            script.GetMaxVehicles() > GSParticleScript::kMaxVehicles) {
            std::abort();
        }
        for (int32_t i = 0; i < script.GetDefinitionCount(); ++i) {
            const GSParticleDefinition& d = script.GetDefinition(i);
            if (d.instances < 0 || d.instances > GSParticleScript::kMaxInstances || d.name[sizeof d.name - 1] != 0 ||
                d.instanceName[sizeof d.instanceName - 1] != 0) {
                std::abort();
            }
        }
    } else if (data[0] & 1) {
        g_HiddenObjects.Clear();
        LandBlockExtra* extra = GSLandBlockExtra::Create(0);
        extra->m_Owner = Land::GetBlockRecord(static_cast<int32_t>(data[0] >> 1) % 4);
        extra->ReadScript(reader);
        auto* game = static_cast<GSLandBlockExtra*>(extra);
        if (game->m_HiddenCount < 0 || game->m_HiddenCount > GSLandBlockExtra::MAX_HIDDEN ||
            g_HiddenObjects.m_Count > HIDDEN_OBJECTS) {
            std::abort();
        }
        delete extra;
    } else {
        GSBlockSwapManager::Clear();
        GSBlockSwapManager::ReadScript(reader);
        if (GSBlockSwapManager::GetCount() > GSBlockSwapManager::MAX_ENTRIES) std::abort();
        GSBlockSwapManager::SetAllSwaps(1);
        GSBlockSwapManager::SetGroupSwap(0, 0);
        GSBlockSwapManager::ResetSelection();
    }
    reader.CloseAll();
    return 0;
}
