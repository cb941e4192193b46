// Swapping a mover type's scripts and animations while its movers live: the request,
// then per update the release of the old archives, the load of the new ones and the
// re-run of the script on the movers of the type (or the one mover that asked).

#include "world/managers/MoverMgr.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "world/World.h"
#include "world/movers/Mover.h"

#include <cstdio>

namespace {

void CopyText(char* out, const char* text) { StrCopyCut(out, MoverTypeSlot::SCRIPT_NAME_LENGTH, text ? text : ""); }

// The archive name of a stem, cut to fit (logged).
void WithArc(char* out, const char* stem) {
    // An empty stem still yields ".arc", which is why SwapRelease tests the old second script name
    // for a leading dot.
    if (snprintf(out, MoverTypeSlot::SCRIPT_NAME_LENGTH, "%s.arc", stem) >= MoverTypeSlot::SCRIPT_NAME_LENGTH) {
        DebugPrint("WARNING: MoverMgr: the archive name of %s is cut to %s\n", stem, out);
    }
}

// The movers of the type (up to the instances made).
int32_t TypeMovers(const MoverTypeSlot& slot, Mover** out, int32_t capacity) {
    const int32_t n = slot.instancesMade < capacity ? slot.instancesMade : capacity;
    World* world = MoverMgr::GetWorld();
    return world ? world->FindMoversByType(slot.id, out, n) : 0;
}

} // namespace

// This records the request, and SwapStep carries it out over later calls. The old names are saved
// before the new ones overwrite them, because SwapRelease needs them to see when the old archives
// are no longer listed. A swap already under way starts again at the release step.
bool MoverMgr::ReplaceTypeScripts(Mover* mover, int32_t id, const char* script, const char* animation,
                                  const char* secondAnimation, const char* secondScript, bool thisMoverOnly) {
    const int32_t index = FindType(id);
    if (index < 0) return false;
    MoverTypeSlot& slot = m_Types[index];
    if (slot.swapState == MoverTypeSlot::SWAP_REFUSED) return false;
    slot.requestingMover = mover;
    slot.swapState = MoverTypeSlot::SWAP_RELEASE;
    // With exactly one instance made, a request for this mover alone takes the full path below,
    // since that mover is the whole type; with three made it takes this short one.
    if (thisMoverOnly && slot.instancesMade != 1) {
        WithArc(slot.oldScriptName, slot.scriptName);
        WithArc(slot.oldSecondScriptName, slot.secondScriptName);
        CopyText(slot.scriptName, script);
        CopyText(slot.animationName, animation);
        // This keeps SwapRelease from releasing the animations the other movers share, and makes
        // SwapRun read the script on the requesting mover alone.
        slot.applyToAll = 0;
        return true;
    }
    WithArc(slot.oldScriptName, slot.scriptName);
    CopyText(slot.oldAnimationName, slot.animationName);
    CopyText(slot.oldSecondAnimationName, slot.secondAnimationName);
    WithArc(slot.oldSecondScriptName, slot.secondScriptName);
    CopyText(slot.scriptName, script);
    CopyText(slot.animationName, animation);
    // A type made without animations (a vehicle) takes the set the swap names.
    if (animation && animation[0]) slot.hasAnimation = 1;
    // A null or empty second script keeps the present name, whereas for the second animation null
    // keeps it and an empty string clears it.
    if (secondScript && secondScript[0]) CopyText(slot.secondScriptName, secondScript);
    if (secondAnimation) CopyText(slot.secondAnimationName, secondAnimation);
    {
        Mover* movers[255];
        const int32_t n = TypeMovers(slot, movers, 255);
        for (int32_t i = 0; i < n; ++i) {
            // The other movers stay disabled and locked until SwapRun has read the new script on
            // them, since the type's archives are released in between. The requester is not
            // touched here.
            if (movers[i] == mover) continue;
            movers[i]->Disable();
            movers[i]->SetLocked(true);
        }
    }
    return true;
}

void MoverMgr::SwapStep(MoverTypeSlot& slot) {
    switch (slot.swapState) {
    case MoverTypeSlot::SWAP_RELEASE: SwapRelease(slot); break;
    case MoverTypeSlot::SWAP_LOAD: SwapLoad(slot); break;
    case MoverTypeSlot::SWAP_RUN: SwapRun(slot); break;
    default: break;
    }
}

// The state moves on only in a call that finds nothing left to release or wait for. With
// applyToAll set and two animations held, the first call releases the first animation and both
// scripts, the next the second animation, and later calls wait until the old names are no longer
// listed.
void MoverMgr::SwapRelease(MoverTypeSlot& slot) {
    bool acted = false;
    if (slot.applyToAll) {
        if (slot.animation) {
            ReleaseArchive(&slot.animation);
            acted = true;
        } else if (slot.secondAnimation) {
            ReleaseArchive(&slot.secondAnimation);
            acted = true;
        } else if ((slot.oldAnimationName[0] && IsArchiveListed(slot.oldAnimationName)) ||
                   (slot.oldSecondAnimationName[0] && IsArchiveListed(slot.oldSecondAnimationName))) {
            acted = true;
        }
    }
    if (slot.script) {
        ReleaseArchive(&slot.script);
        acted = true;
    } else if (slot.oldScriptName[0] && IsArchiveListed(slot.oldScriptName)) {
        acted = true;
    }
    if (slot.secondScript) {
        ReleaseArchive(&slot.secondScript);
        acted = true;
    } else if (slot.oldSecondScriptName[0] && slot.oldSecondScriptName[0] != '.' &&
               IsArchiveListed(slot.oldSecondScriptName)) {
        acted = true;
    }
    if (!acted) {
        // Cleared so that SwapLoad calls LoadAnimation for the new name.
        slot.animationLoaded = 0;
        slot.swapState = MoverTypeSlot::SWAP_LOAD;
    }
}

// Requesting and polling share this step: the tests for null keep a repeated call from requesting
// again what is already held, and the state advances once the archives the swap needs are loaded.
void MoverMgr::SwapLoad(MoverTypeSlot& slot) {
    if (!slot.animationLoaded && slot.hasAnimation) LoadAnimation(slot);
    char name[MoverTypeSlot::SCRIPT_NAME_LENGTH];
    if (slot.script == nullptr) {
        WithArc(name, slot.scriptName);
        T_ARCBANK* bank = m_Banks[BANK_SCRIPT];
        slot.script = bank ? bank->StreamArchive(name, 1, -1, 0) : StreamArchive(name, -1);
    }
    if (slot.secondScriptName[0] && slot.secondScript == nullptr) {
        WithArc(name, slot.secondScriptName);
        slot.secondScript = StreamArchive(name, -1);
    }
    const bool animationReady = !slot.hasAnimation || (slot.animation && slot.animation->IsLoaded());
    if (animationReady && slot.script && slot.script->IsLoaded() &&
        (slot.secondAnimation == nullptr || slot.secondAnimation->IsLoaded()) &&
        (slot.secondScript == nullptr || slot.secondScript->IsLoaded())) {
        slot.swapState = MoverTypeSlot::SWAP_RUN;
    }
}

void MoverMgr::SwapRun(MoverTypeSlot& slot) {
    MoverTypeContext::secondAnimation = slot.secondAnimation;
    MoverTypeContext::animation = slot.animation;
    Mover* targets[255];
    int32_t count = 0;
    if (slot.applyToAll) {
        count = TypeMovers(slot, targets, 255);
    } else if (slot.requestingMover) {
        targets[count++] = slot.requestingMover;
    }
    Archive* archives[2] = {slot.script, slot.secondScript};
    const char* names[2] = {slot.scriptName, slot.secondScriptName};
    // The first script runs on all targets before the second one does; an absent archive or text
    // skips just its own pass.
    for (int pass = 0; pass < 2; ++pass) {
        if (archives[pass] == nullptr) continue;
        int32_t size = 0;
        const void* text = archives[pass]->GetFile(names[pass], &size);
        if (pass == 0) slot.swapState = MoverTypeSlot::SWAP_IDLE;
        if (text == nullptr) continue;
        ScriptReader reader;
        if (!reader.OpenBuffer(text, size, names[pass])) continue;
        for (int32_t i = 0; i < count; ++i) {
            // One reader serves all targets, so it goes back to the start for each, and the first
            // token is consumed before ReadScript takes over.
            reader.Rewind();
            reader.NextToken();
            targets[i]->ReadScript(reader);
            // The lock set by ReplaceTypeScripts comes off before the mover is reset and enabled
            // with what it has just read.
            targets[i]->SetLocked(false);
            targets[i]->Reset();
            targets[i]->Enable();
        }
        reader.CloseAll();
    }
    slot.swapState = MoverTypeSlot::SWAP_IDLE;
    MoverTypeContext::secondAnimation = nullptr;
    MoverTypeContext::animation = nullptr;
}
