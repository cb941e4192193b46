/*
 * Lets a land-block record carry an extra object that borrows an animator list from the land.
 * CommandLandBlockExtra makes the extra and hangs it on its block, and ReadScript only notes
 * whether it wants an animator. Start, called each step of loading, takes a list, points it at the
 * block's graphics archive and steps it; SUPERANIMATOR can fill the list only after that, since it
 * needs m_Animators set. Release clears the list and drops the pointer, so a later Start can take
 * one again.
 */
#include "world/land/LandBlockExtra.h"

#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/anim/AnimatorList.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"

// Any derived part is already gone here, so the call reaches this class's Release and not an
// override; a derived extra frees its own things in its own destructor.
LandBlockExtra::~LandBlockExtra() { Release(); }

bool LandBlockExtra::IsReady() { return m_Animators == nullptr || m_Animators->GetState() == AnimatorList::STATE_RUNNING; }

void LandBlockExtra::Start() {
    if (!m_HasAnimator) return;
    if (m_Animators == nullptr) {
        m_Animators = Land::GetFreeAnimatorList();
        if (m_Animators == nullptr) {
            if (!m_NoListLogged) {
                DebugPrint("WARNING: LandBlockExtra::Start: all %d animator lists are in use; block %s has no "
                           "animators\n",
                           Land::ANIMATOR_LISTS, m_Owner ? m_Owner->m_Name : "?");
                m_NoListLogged = true;
            }
            return;
        }
    }
    // Archive and bank are set only on an idle list that is not loading, so repeated calls during
    // the load just step it.
    if (!m_Animators->IsLoading() && m_Animators->GetState() == AnimatorList::STATE_IDLE) {
        // The animations come with the block's graphics archive.
        m_Animators->SetAnimArchive(m_Owner ? m_Owner->m_GraphicsArchive : nullptr);
        m_Animators->SetBank(g_LandAnimsBank);
    }
    m_Animators->Update();
}

void LandBlockExtra::Update() {
    if (m_Animators) m_Animators->Update();
}

void LandBlockExtra::UpdateAnimators() {
    if (m_Animators) m_Animators->Update();
}

void LandBlockExtra::Release() {
    if (m_Animators) m_Animators->Clear();
    m_Animators = nullptr;
    m_NoListLogged = false;
}

bool LandBlockExtra::ReadScript(ScriptReader& reader) {
    if (!reader.ExpectToken("LANDBLOCKEXTRA")) return false;
    if (!reader.ExpectToken("{")) reader.Error("Missing open scope");
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken() || reader.TokenIs("}")) break;
        if (reader.TokenIs("ANIMATOR")) {
            m_HasAnimator = 1;
            if (reader.ExpectToken("{")) reader.SkipScope(0);
        }
    }
    return true;
}

LandBlockExtra* LandBlockExtra::Create(int32_t /*kind*/) { return new LandBlockExtra; }

void LandBlockExtra::CommandLandBlockExtra(ScriptReader& reader) {
    const int32_t kind = reader.ReadInt();
    const int32_t record = reader.ReadInt();
    if (!reader.ExpectToken("{")) reader.Error("Missing open scope");
    LandBlock* block = Land::GetBlockRecord(record);
    World* world = Land::GetWorld();
    LandBlockExtra* extra = nullptr;
    if (block == nullptr) {
        DebugPrint("WARNING: LANDBLOCKEXTRA: there is no land-block record %d; its scope is skipped\n", record);
    } else {
        extra = world && world->landBlockExtraFactory ? world->landBlockExtraFactory(kind) : Create(kind);
    }
    if (extra == nullptr) {
        reader.SkipScope(0);
        return;
    }
    // The old extra's destructor gives its animator list back before the record takes the new
    // extra; with no old extra, deleting null does nothing.
    delete block->m_Extra;
    block->m_Extra = extra;
    extra->m_Owner = block;
    extra->ReadScript(reader);
    if (!reader.ExpectToken("}")) reader.Error("Missing close scope");
}

void CommandSuperAnimator(ScriptReader& reader, LandBlock* block) {
    AnimatorList* list = block && block->m_Extra ? block->m_Extra->m_Animators : nullptr;
    if (list == nullptr) {
        DebugPrint("WARNING: SUPERANIMATOR: %s has no animator list; its scope is skipped\n",
                   block ? block->m_Name : "no land block");
        if (reader.ExpectToken("{")) reader.SkipScope(0);
        return;
    }
    list->ReadScript(reader, block->m_TrackInstance);
}
