#include "trading/world/PlayerProfile.h"

#include "core/DebugPrint.h"

PlayerProfile* g_PlayerProfile = nullptr;

PlayerProfile::PlayerProfile() {
    m_Career.m_Profile = this;
}

PlayerProfile* PlayerProfile::Create() {
    Destroy();
    g_PlayerProfile = new PlayerProfile;
    if (g_PlayerProfile == nullptr) {
        DebugPrint("ERROR: PlayerProfile::Create: out of memory\n");
    }
    return g_PlayerProfile;
}

void PlayerProfile::Destroy() {
    delete g_PlayerProfile;
    g_PlayerProfile = nullptr;
}

CareerState* PlayerProfile::GetCareerState() {
    return g_PlayerProfile ? &g_PlayerProfile->m_Career : nullptr;
}
