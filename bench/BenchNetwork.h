#pragma once
// A road network written by the level writer from its text form and loaded as land block
// 0 of a fresh land, for the benches that drive on it.

#include "LevelWriter.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline bool LoadNetwork(const std::string& source) {
    levelwriter::Level level;
    std::string error;
    std::vector<uint8_t> phybin;
    if (!levelwriter::ParseSource(source, &level, &error) || !levelwriter::BuildBlock(level, 0, &phybin, &error)) {
        std::fprintf(stderr, "the network cannot be written: %s\n", error.c_str());
        return false;
    }
    const std::vector<uint8_t> global = levelwriter::Build(level);
    Land::Release();
    Land::Init(57, 10);
    if (!Land::ReadGlobalPhyData(global.data(), global.size(), "bench")) return false;
    LandBlock* block = Land::GetBlockRecord(0);
    block->m_BlockNumber = 0;
    return Land::AssignBlockSlot(0) && block->BuildGeometryFrom(phybin.data(), phybin.size());
}
