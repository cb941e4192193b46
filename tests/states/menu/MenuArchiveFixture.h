#pragma once
// The menu tests' archive layer: the archive type of materials standing in as plain
// records, the "Static Graphics" and "Graphics" banks, English as the language, and a
// working folder into which a test writes archives of named materials.

#include "ArchiveWriter.h"
#include "MenuTestSupport.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/FileList.h"
#include "core/Text.h"
#include "scene/PCMaterial.h"
#include "shell/pc/PCArchiveFileManager.h"

#include <string>
#include <vector>

namespace menutest {

// Materials stand in as plain records: each type-2 entry gets an object of its own.
inline bool CreateMaterial(ArchivePC*, int32_t, ArchiveEntry* entry) {
    entry->object = new PCMaterial;
    return true;
}
inline void DestroyMaterial(ArchivePC*, ArchiveEntry* entry) {
    delete static_cast<PCMaterial*>(entry->object);
    entry->object = nullptr;
}

struct MenuArchiveTest : testing::Test {
    void SetUp() override {
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        ArchiveEntryType material;
        material.create = &CreateMaterial;
        material.destroy = &DestroyMaterial;
        ArchivePC::RegisterType(2, material);
        ASSERT_TRUE(T_ARCBANK::InitSlotPool(4000));
        g_StaticGraphicsBank = T_ARCBANK::CreateSubBank("Static Graphics");
        ASSERT_TRUE(g_StaticGraphicsBank->Allocate(40, 32768, 0));
        g_GraphicsBank = T_ARCBANK::CreateSubBank(g_StaticGraphicsBank, 30, "Graphics");
        ASSERT_TRUE(g_GraphicsBank->Allocate(30, 32768, 0));
        savedLanguage = g_CurrentLanguage;
        g_CurrentLanguage = 0;
        cwd.dir.write("m.bin", std::string(4, '\0'));
    }
    void TearDown() override {
        g_CurrentLanguage = savedLanguage;
        UnloadAllArchives();
        T_ARCBANK::Release(&g_GraphicsBank);
        T_ARCBANK::Release(&g_StaticGraphicsBank);
        T_ARCBANK::DeleteAllBanks();
        T_ARCBANK::ReleaseSlotPool();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
    }
    void Write(const std::string& name, const std::vector<std::string>& materials) {
        std::string manifest;
        for (const std::string& m : materials) manifest += "entry 2 " + m + " m.bin\n";
        std::vector<arcwriter::Entry> entries;
        std::string error;
        ASSERT_TRUE(arcwriter::ParseManifest(manifest, cwd.dir.path(), &entries, &error)) << error;
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        cwd.dir.write(name + ".arc", std::string(bytes.begin(), bytes.end()));
    }
    menutest::InTempDir cwd;
    int32_t savedLanguage = 0;
};

} // namespace menutest
