#include "frontend/pc/GSPCLoadGameState.h"

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "core/Text.h"
#include "frontend/pc/SaveFiles.h"
#include "gameplay/ingame/SerializeCareer.h"
#include "input/Controllers.h"
#include "input/PCController.h"
#include "states/StateHooks.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "states/gui/MenuInput.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kCancelButton = 29;

// Loads the bytes into a fresh load run and lets the serialiser check them; the run
// stays active on success.
bool PrepareRun(const std::vector<uint8_t>& bytes) {
    if (bytes.size() > static_cast<size_t>(SaveFiles::CAPACITY) || GFS::IsActive()) {
        return false;
    }
    if (GFS::Prepare(GFS::MODE_LOAD, SaveFiles::CAPACITY, SaveFiles::VERSION, false, nullptr) != 1) {
        return false;
    }
    memcpy(GFS::GetBase(), bytes.data(), bytes.size());
    if (GFS::Process(false) != 1) {
        if (GFS::IsActive()) {
            GFS::Destroy();
        }
        return false;
    }
    return true;
}

} // namespace

GSPCLoadGameState::GSPCLoadGameState(const char* saveName) : m_Message(false) {
    SetName("GSPCLoadGameState");
    snprintf(m_Name, sizeof(m_Name), "%s", saveName ? saveName : "");
}

GSPCLoadGameState::~GSPCLoadGameState() {
    if (GFS::IsActive() && GFS::IsLoading()) {
        GFS::Destroy();
    }
}

void GSPCLoadGameState::Setup() {
    m_Dialog.SetFont(GSMenuGraphics::DefaultMenuFont);
    m_Dialog.SetTextFlags(9);
    m_Dialog.SetDepth(65433);
    m_Dialog.SetColour(0, 0, 0, 255, true);
    m_Dialog.SetAlignment(1, 1);
    m_Dialog.SetRect(320, 237, 65433, 400, 40, true);
    m_Dialog.SetOpacity(0.0f, true);
    m_Step = STEP_RECOVER;
    m_UseBackup = 0;
}

void GSPCLoadGameState::Draw() {
    if (m_Dialog.GetOpacity() > 0.0f) {
        m_Dialog.Draw();
    }
}

void GSPCLoadGameState::PostToParent(const char* text) {
    if (parent != nullptr) {
        Broadcast(parent->GetName(), text, 0);
    }
}

void GSPCLoadGameState::FallBack(bool worldTouched) {
    if (worldTouched) {
        m_WorldFresh = 0;
    }
    m_Bytes.clear();
    if (m_UseBackup != 0) {
        m_Step = STEP_FAILED;
        return;
    }
    m_UseBackup = 1;
    m_Step = STEP_WORLD;
}

int32_t GSPCLoadGameState::Update() {
    m_Dialog.Update();
    switch (m_Step) {
    case STEP_RECOVER:
        if (IsAutoSaveBusy()) {
            return -1; // the auto-save finishes its file first
        }
        if (!SaveFiles::IsValidName(m_Name)) {
            DebugPrint("ERROR: GSPCLoadGameState: \"%.63s\" is not a save name\n", m_Name);
            m_Step = STEP_FAILED;
            return -1;
        }
        if (m_UseBackup == 0) {
            SaveFiles::Recover(m_Name);
            if (SaveFiles::HasLock(m_Name)) {
                // Recovery could not finish: the save may be torn, the backup is not.
                m_UseBackup = 1;
            }
        }
        m_Step = STEP_WORLD;
        return -1;

    case STEP_WORLD:
        // The saved progress is read over the world as its text gives it.
        if (m_WorldFresh == 0 && g_GameWorld != nullptr && !g_GameWorld->Load(false)) {
            return -1;
        }
        m_WorldFresh = 1;
        m_Step = STEP_READ;
        return -1;

    case STEP_READ: {
        const SaveFiles::Kind kind = m_UseBackup ? SaveFiles::Kind::Backup : SaveFiles::Kind::Save;
        const SaveFiles::Check check = SaveFiles::ReadGood(m_Name, kind, &m_Bytes);
        if (check != SaveFiles::Check::Good) {
            DebugPrint("WARNING: GSPCLoadGameState: the %s of \"%s\" is %s\n", m_UseBackup ? "backup" : "save", m_Name,
                       SaveFiles::CheckText(check));
            FallBack(false);
            return -1;
        }
        m_Step = STEP_CHECK;
        return -1;
    }

    case STEP_CHECK:
        // The checked run stays open for the career's read on the next step.
        if (!PrepareRun(m_Bytes)) {
            FallBack(false);
            return -1;
        }
        m_Step = STEP_CAREER;
        return -1;

    case STEP_CAREER: {
        // Checked on the step before; prepared again only if someone ended that run.
        bool ok = (GFS::IsActive() && GFS::IsLoading() && GFS::GetUsed() == 0) || PrepareRun(m_Bytes);
        m_WorldFresh = 0;
        ok = ok && SerializeCareer();
        if (GFS::IsActive()) {
            GFS::Destroy();
        }
        if (!ok) {
            DebugPrint("WARNING: GSPCLoadGameState: the career in the %s of \"%s\" could not be read\n",
                       m_UseBackup ? "backup" : "save", m_Name);
            FallBack(true);
            return -1;
        }
        m_Bytes.clear();
        if (g_GameWorld != nullptr) {
            g_GameWorld->InitTraderStocks();
        }
        m_Step = STEP_NAME;
        return -1;
    }

    case STEP_NAME:
        if (g_PlayerProfile != nullptr) {
            g_PlayerProfile->m_NameCheck = 0;
            if (strncmp(g_PlayerProfile->m_PlayerName, m_Name, sizeof(g_PlayerProfile->m_PlayerName)) != 0) {
                // The file's name is the one the next auto-save writes to.
                g_PlayerProfile->SetName(m_Name);
            }
        }
        PostToParent("SAVE_LOADED");
        m_Step = STEP_DONE;
        return -1;

    case STEP_DONE:
        SetSaveLoadedFlag(true);
        return 0;

    case STEP_FAILED: {
        if (m_ResetDone == 0 && IsAutoSaveBusy()) {
            return -1; // the running auto-save holds the profile until it ends
        }
        if (m_ResetDone == 0) {
            // Nothing of a refused save may stay in the career or the world: a new
            // profile replaces the one the read may have filled in part.
            if (g_PlayerProfile != nullptr && PlayerProfile::Create() == nullptr) {
                DebugPrint("ERROR: GSPCLoadGameState: no memory for a new profile\n");
            }
            m_ResetDone = 1;
        }
        if (m_WorldFresh == 0 && g_GameWorld != nullptr && !g_GameWorld->Load(false)) {
            return -1;
        }
        m_WorldFresh = 1;
        DebugPrint("ERROR: GSPCLoadGameState: neither the save nor the backup of \"%.63s\" could be loaded\n",
                   m_Name);
        lstring* binding = nullptr;
        if (Controller* first = Controllers::GetPlayerOne()) {
            // The player controllers are PC controllers.
            binding = static_cast<PCController*>(first)->GetBindingText(MenuInput::BUTTON_SELECT);
        }
        if (binding != nullptr) {
            text::Format(&m_Message, text::Get(FAILURE_TEXT), *binding);
            delete binding;
        } else {
            text::Format(&m_Message, text::Get(FAILURE_TEXT), "");
        }
        m_Dialog.SetText(&m_Message);
        m_Dialog.SetOpacity(1.0f, false);
        PostToParent("CORRUPT_SAVE");
        m_Step = STEP_WAIT;
        return -1;
    }

    case STEP_WAIT:
        if (MenuInput::ButtonPressed(MenuInput::BUTTON_SELECT, false) || MenuInput::ButtonPressed(kCancelButton, false)) {
            return 0;
        }
        return -1;

    default:
        return 0;
    }
}
