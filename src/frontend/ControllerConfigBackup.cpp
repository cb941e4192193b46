#include "frontend/ControllerConfigBackup.h"


ControllerConfigBackup::ControllerConfigBackup(int players) : m_Players(players), m_Blocks{}, m_Empty{true, true} {}

ControllerConfigBackup g_ControllerConfigBackupStore(1);
ControllerConfigBackup* g_ControllerConfigBackup = nullptr;
