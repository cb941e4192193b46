#pragma once
// A land fixture whose working folder is the test's folder, so that the archive names
// the managers form from a type's name ("CRATE.MVR" gives "CRATE_PHY.ARC") are found
// there; helpers that write a mover family's archives and step a manager with the
// archive upkeep. The banks are emptied before and after.

#include "LandFixture.h"
#include "world/managers/ManagerBanks.h"

#include <unistd.h>

#include <string>

struct ManagerFixture : LandFixture {
    void SetUp() override {
        LandFixture::SetUp();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
        m_Previous = here;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ManagerBanks::Reset();
    }
    void TearDown() override {
        ManagerBanks::ReleaseAll();
        for (int i = 0; i < 10 && !ManagerBanks::IsBankEmpty(); ++i) {
            Frames(1);
            ManagerBanks::UpdateAll();
        }
        // Whatever did not finish goes with the test.
        for (int32_t i = 0; i < ManagerBanks::BANK_SIZE; ++i) {
            delete ManagerBanks::GetManager(i);
            delete ManagerBanks::GetRegionalManager(i);
        }
        ManagerBanks::Reset();
        LandFixture::TearDown();
        EXPECT_EQ(chdir(m_Previous.c_str()), 0);
    }

    // A description of `slots` type slots and `queue` queue slots, without banks.
    static MoverMgrDesc Desc(const char* name, int slots, int queue) {
        MoverMgrDesc d;
        d.SetName(name);
        d.typeSlotCount = static_cast<uint8_t>(slots);
        d.queueSlotCount = queue;
        return d;
    }
    // A type of `instances` with physics (and animation when asked), no sound.
    static MoverTypeDesc Type(const char* name, int instances, bool animation = false, bool replaceable = false) {
        return MoverTypeDesc(name, nullptr, nullptr, nullptr, 0, 0, 1, animation ? 1 : 0, nullptr, 0, 0, instances,
                             nullptr, nullptr, 0, replaceable ? 1 : 0);
    }
    // The family of base B: "B_PHY.ARC", "B_GRA.ARC", "B_ANM.ARC" with a file each, and
    // "B_SCR.ARC" with the type script under the type's name making a mover named B.
    void WriteFamily(const std::string& base, const std::string& type) {
        const std::string script = "MOVER { MOVER-TYPE GENERIC { MOVER { NAME " + base + " } } }\n";
        for (const char* kind : {"_PHY", "_GRA", "_ANM"}) WriteNamed(base + kind + ".ARC", {{"x", "bytes"}});
        WriteNamed(base + "_SCR.ARC", {{type, script}});
    }
    void WriteNamed(const std::string& file, const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<arcwriter::Entry> entries;
        for (const auto& f : files) {
            arcwriter::Entry e;
            e.type = 0;
            e.name = f.first;
            e.record.assign(f.second.begin(), f.second.end());
            entries.push_back(e);
        }
        const std::vector<uint8_t> bytes = arcwriter::Build(entries);
        dir.write(file, std::string(bytes.begin(), bytes.end()));
    }
    // Runs the archive upkeep until every listed archive has settled.
    static void SettleArchives() {
        for (Archive* a = GetFirstArchive(); a; a = a->GetNext()) {
            if (!a->IsLoaded() && a->GetState() != ARCHIVE_FAILED) UpdateArchivesUntilSettled(a);
        }
    }
    // The movers of a type in the world.
    int32_t CountType(int32_t id) {
        Mover* found[World::MAX_MOVERS];
        return world.FindMoversByType(id, found, World::MAX_MOVERS);
    }

    std::string m_Previous;
};
