#include "trading/world/GameWorld.h"

#include "core/ScriptReader.h"
#include "trading/world/ObjRefTable.h"

#include <new>

namespace {

// The one world, built before the program's start-up routine runs.
GameWorld s_World;

// Counts the reports of the reader itself (tokens, directives) during ReadText.
int32_t g_ReaderReports = 0;
int CountReaderReport(const char*) {
    ++g_ReaderReports;
    return 0;
}

} // namespace

GameWorld* g_GameWorld = &s_World;

GameWorld::GameWorld() {
    for (int32_t i = 0; i < WORLD_CONTAINERS; ++i) {
        m_Containers[i].m_Id = i;
    }
}

void GameWorld::Reset() {
    // Destroy and build again in place: every record gets its constructor values back
    // and what the old ones owned (the tip text) is released. The load run goes on.
    const LoadState load = m_Load;
    this->~GameWorld();
    new (this) GameWorld();
    m_Load = load;
}

void GameWorld::OnRead() {
    m_DataReports = CheckTradeData();
    InitTraderStocks();
    m_EnabledMissions = 0;
    for (int32_t i = 0; i < WORLD_MISSIONS; ++i) {
        m_Missions[i].m_Index = i;
        m_EnabledMissions += m_Missions[i].m_Enabled ? 1 : 0;
    }
    for (int32_t i = 0; i < WORLD_JURORS; ++i) {
        m_Jurors[i].m_Index = i;
    }
    for (int32_t i = 0; i < WORLD_RESOURCES; ++i) {
        m_Resources[i].m_Index = i;
    }
    SetResourceAveragePrices();
    SelectActiveJuror();
    m_RootRead = 1;
}

int32_t GameWorld::ReadText(const void* text, int32_t size, const char* name, bool* rootRead) {
    m_RootRead = 0;
    m_DataReports = 0;
    ObjRefTable table;
    table.AddRoot(ROOT_NAME, RecordValueAddress(this), GetTypeDesc());
    ScriptReader reader;
    g_ReaderReports = 0;
    reader.SetErrorHook(&CountReaderReport);
    int32_t reports = 0;
    if (reader.OpenBuffer(text, size, name)) {
        reader.SetParseHandler(&table);
        reader.Parse();
        // Every report through the reader's error report passed the hook; the table
        // adds those it printed.
        reports = g_ReaderReports + table.GetPrintCount() + m_DataReports;
    } else {
        reports = g_ReaderReports > 0 ? g_ReaderReports : 1;
    }
    reader.CloseAll();
    reader.SetErrorHook(nullptr);
    if (rootRead) {
        *rootRead = m_RootRead != 0;
    }
    return reports;
}
