// Sample archives: loading ".hdr" and ".raw" a step per update, damaged files, the
// archive list and references, streaming into a bank (also from the packed data
// file through the streaming worker), and binding handles to records.
#include "SoundTestSupport.h"

#include "FileArcWriter.h"
#include "core/FileList.h"
#include "core/ScriptReader.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "sound/CopyBaseName.h"
#include "sound/Sound3d.h"
#include "sound/pc/PCSampleArchive.h"
#include "sound/pc/SoundSlot.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace sample_archive_test {

using namespace soundtest;

namespace {
// The bank, the temporary folder and the helpers that write and load archives come from
// SoundFixture; this type only gives the cases below a group name of their own.
struct ArchiveTest : SoundFixture {};
} // namespace

TEST_F(ArchiveTest, LoadsStepByStepAndDecodesEveryRecordField) {
    Record engine{"engine", 200, 1, 0, 22050, 0, 8, 5, 300, 0xBEEF};
    // After the name, the values are priority, loop, restart, rate, offset, length, the two
    // distances and the user word. The horn begins at byte 8, where the engine's 8 bytes end, and
    // its 4 bytes bring the raw file to 12.
    Record horn{"Horn", 7, 0, 1, 11025, 8, 4, 1, 2, 0};
    // The length 12 is given because the data contains zero bytes; without it the string would end
    // after its first byte.
    Write("cars", {engine, horn}, std::string("\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00", 12));
    SampleArchive* a = SoundArcBank_c::StreamArchive(bank, "cars", 0, -1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetReferences(), 1);
    EXPECT_EQ(a->GetState(), SoundArchive::STATE_OPEN_HEADER);
    EXPECT_EQ(a->GetType(), 0) << "not ready yet";
    // With loose files each update moves the archive on by exactly one state, so four updates lead
    // from STATE_OPEN_HEADER to STATE_READY. A change that merges or splits loading steps breaks
    // this list.
    const int8_t states[] = {SoundArchive::STATE_READ_HEADER, SoundArchive::STATE_READ_TABLE,
                             SoundArchive::STATE_WAIT_DATA, SoundArchive::STATE_READY};
    for (int8_t s : states) {
        SampleArchive::UpdateAll(kStep);
        EXPECT_EQ(a->GetState(), s);
    }
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_EQ(a->GetType(), 1);
    ASSERT_EQ(a->GetRecordCount(), 2);
    const SampleRecord* r = a->GetRecord(0);
    EXPECT_STREQ(r->name, "engine");
    EXPECT_EQ(r->priority, 200);
    EXPECT_EQ(r->loop, 1);
    EXPECT_EQ(r->restart, 0);
    EXPECT_EQ(r->rate, 22050u);
    EXPECT_EQ(r->length, 8u);
    EXPECT_EQ(r->minDistance, 5);
    EXPECT_EQ(r->maxDistance, 300);
    EXPECT_EQ(r->userWord, 0xBEEF);
    EXPECT_EQ(a->GetRecord(1)->offset, 8u);
    // The data sits in the bank's slot run.
    const uint8_t* data = static_cast<PCSampleArchive*>(a)->GetData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data, a->GetBankSlot()->start);
    // Byte 10 is the low byte of the sixth 16-bit sample, so this looks into the horn's part of
    // the data, which runs from 8 to 11.
    EXPECT_EQ(data[10], 6);
    // Names are matched without regard to case.
    EXPECT_EQ(a->FindSampleIndex("ENGINE", false), 0);
    EXPECT_EQ(a->FindSampleIndex("horn", false), 1);
    LogCapture log;
    EXPECT_EQ(a->FindSampleIndex("siren", true), -1);
    EXPECT_TRUE(log.contains("ERROR: Sample siren not found in archive cars and strict was specified"));
}

TEST_F(ArchiveTest, EmptyAndStreamedArchivesNeedNoData) {
    // No raw file is written for either archive in this test. Loading must reach the ready state
    // without trying to open one.
    dir.write("empty.hdr", Header({}));
    SampleArchive* empty = Load("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetState(), SoundArchive::STATE_READY);
    EXPECT_EQ(empty->GetRecordCount(), 0);

    Record track{"track01", 0, 0, 0, 0}; // a streamed track's record needs no rate
    // The 1 passed to Header marks the archive as streamed. It then reports type 2 instead of 1
    // and has no data pointer, though its records can still be found by name.
    dir.write("music.hdr", Header({track}, 1));
    SampleArchive* music = Load("music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetState(), SoundArchive::STATE_READY);
    EXPECT_EQ(music->GetType(), 2);
    EXPECT_EQ(static_cast<PCSampleArchive*>(music)->GetData(), nullptr);
    EXPECT_EQ(music->FindSampleIndex("TRACK01", false), 0);
}

TEST_F(ArchiveTest, DamagedFilesFailOrLeaveUnusableRecords) {
    // The 100 samples make 200 bytes, the size against which the offsets and lengths of the
    // records below are measured.
    const std::string raw = Pcm(100);
    Record ok{"ok", 50, 0, 0, 22050, 0, 200};
    // Each case writes one header and raw pair under the name bad. An empty raw in a failing case
    // means that no raw file exists at all, and usable lists the expected flags in record order.
    struct Case {
        const char* what;
        std::string header;
        std::string raw;
        bool fails;
        const char* log;
        std::vector<int> usable; // per record
    };
    // The name has 17 characters and so fills index 16, where the terminator belongs. The record
    // becomes unusable, and the loader cuts the name there so that it can still be read as a
    // string.
    Record unterminated{"seventeen_chars_x", 50, 0, 0, 22050, 0, 2};
    Record noRate{"norate", 50, 0, 0, 0, 0, 2};
    // 150 + 51 is 201, one byte past the 200 of the raw file. The next record ends at 150 + 50 =
    // 200 exactly and is usable.
    Record pastEnd{"pastend", 50, 0, 0, 22050, 150, 51};
    Record atEnd{"atend", 50, 0, 0, 22050, 150, 50};
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps round to 0x10, which would look like a range inside the
    // file. The bounds test has to hold without relying on that sum.
    Record wraps{"wraps", 50, 0, 0, 22050, 0xFFFFFFF0u, 0x20};
    // A length with all bits set is not measured against the raw file, so this record stays usable
    // although no file could hold that many bytes.
    Record never{"never", 50, 0, 0, 22050, 0, 0xFFFFFFFFu};
    // A damaged header or table fails the whole archive, while a bad record only loses its own
    // usable flag. The huge count also guards the size calculation: count times record size must
    // not overflow into something that seems to fit.
    const std::vector<Case> cases = {
        {"short header", Header({}).substr(0, 20), raw, true, "shorter than 32", {}},
        {"count past the file", Header({ok}, 0, 2), raw, true, "do not fit", {}},
        {"huge count", Header({ok}, 0, 0x7FFFFFFF), raw, true, "do not fit", {}},
        {"missing raw", Header({ok}), "", true, "Failed to open sample : bad.raw", {}},
        {"bad records", Header({ok, unterminated, noRate, pastEnd, atEnd, wraps, never}), raw, false,
         "lies past the end", {1, 0, 0, 0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // StreamArchive hands back an archive already listed under the same name, so the one from
        // the previous case has to go before bad is loaded again.
        SampleArchive::DeleteAll();
        dir.write("bad.hdr", c.header);
        // The previous case may have left its raw file behind, which would keep the missing raw
        // case from failing.
        std::remove(dir.file("bad.raw").c_str());
        if (!c.raw.empty() || !c.fails) {
            dir.write("bad.raw", c.raw);
        }
        LogCapture log;
        // With no raw file there is nothing to count slots from, so zero is passed. The archive is
        // then created and the failure comes from loading, where the test looks for it.
        SampleArchive* a = SoundArcBank_c::StreamArchive(bank, "bad", 0, c.raw.empty() ? 0 : -1);
        ASSERT_NE(a, nullptr);
        // Four updates are enough to load loose files, as the step by step test shows. Ten leave
        // some room and still end when an archive never becomes ready.
        for (int i = 0; i < 10; ++i) {
            SampleArchive::UpdateAll(kStep);
        }
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        if (c.fails) {
            EXPECT_EQ(a->GetState(), SoundArchive::STATE_FAILED);
            EXPECT_FALSE(a->IsLoaded());
            EXPECT_TRUE(log.contains("ERROR loading SampleArchive bad"));
            EXPECT_EQ(a->GetRecordCount(), 0);
            continue;
        }
        ASSERT_EQ(a->GetState(), SoundArchive::STATE_READY);
        for (size_t i = 0; i < c.usable.size(); ++i) {
            EXPECT_EQ(a->GetRecord(static_cast<int>(i))->usable, c.usable[i]) << i;
            // The handle lives for one pass only, so its binding does not last until the DeleteAll
            // of a later case. Binding by index must refuse exactly the records marked unusable.
            Sound handle;
            EXPECT_EQ(handle.SetSampleByIndex(a, static_cast<int>(i)), c.usable[i] == 1) << i;
        }
        EXPECT_EQ(a->GetRecord(1)->name[16], '\0') << "an unterminated name is cut";
    }
    // A missing header fails too.
    LogCapture log;
    SampleArchive* absent = Load("absent");
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(absent->GetState(), SoundArchive::STATE_FAILED);
    EXPECT_TRUE(log.contains("< Failed to open sample : absent.hdr >"));
}

TEST_F(ArchiveTest, ReferencesKeepAndTheListDecideWhenAnArchiveGoes) {
    Write("fx", {Record{"boom", 50, 0, 0, 22050, 0, 4}}, Pcm(2));
    SampleArchive* a = Load("fx");
    ASSERT_EQ(a->GetState(), SoundArchive::STATE_READY);
    const int freeBefore = bank->CountFreeSlots();
    EXPECT_LT(freeBefore, bank->GetSlotCount());
    SampleArchive* again = SoundArcBank_c::StreamArchive(bank, "FX", 0, -1);
    EXPECT_EQ(again, a) << "the listed archive, found without regard to case";
    EXPECT_EQ(a->GetReferences(), 2);
    EXPECT_TRUE(SampleArchive::Exists("fx"));
    SampleArchive::Release(&again);
    EXPECT_EQ(again, nullptr);
    // Release nulls the pointer it is given, so a copy is released and a stays usable for the
    // SetKeep calls. The count is now zero, and a no longer holds a reference.
    SampleArchive* held = a;
    SampleArchive::Release(&held);
    // Kept: it stays with no references.
    a->SetKeep(true);
    SampleArchive::UpdateAll(kStep);
    EXPECT_TRUE(SampleArchive::Exists("fx"));
    // Not kept: deleted on the next update; its slots go back to the bank.
    a->SetKeep(false);
    // Zero references alone delete nothing until an update runs. After this call a points to a
    // deleted archive, so the checks go by name and by the bank's free slots.
    SampleArchive::UpdateAll(kStep);
    EXPECT_FALSE(SampleArchive::Exists("fx"));
    EXPECT_EQ(bank->CountFreeSlots(), bank->GetSlotCount());
}

TEST_F(ArchiveTest, NamesThatDoNotFitAndFullBanksAreRefused) {
    LogCapture log;
    // Names hold at most 31 characters plus the terminator, so 32 is the first length refused.
    // Nothing may be left in the archive list by the refusal.
    const std::string longName(32, 'n');
    EXPECT_EQ(SoundArcBank_c::StreamArchive(bank, longName.c_str(), 0, 0), nullptr);
    EXPECT_TRUE(log.contains("too long"));
    EXPECT_EQ(SampleArchive::GetFirst(), nullptr);
    PCSampleArchive direct;
    EXPECT_FALSE(direct.SetName(longName.c_str()));
    EXPECT_EQ(direct.GetState(), SoundArchive::STATE_FAILED);
    EXPECT_STREQ(direct.GetName(), "");
    // A refused name leaves the object failed and nameless, but a name that fits is still taken
    // afterwards.
    EXPECT_TRUE(direct.SetName(std::string(31, 'n').c_str()));

    Write("big", {Record{"big", 50, 0, 0, 22050, 0, 2}}, std::string(40000, '\0'));
    // 40000 / 16384 is about 2.4, rounded up to 3. The count comes from the size of the raw file,
    // not from its record, which covers only 2 bytes.
    EXPECT_EQ(SoundArcBank_c::GetRawBlockCount(bank, "big"), 3); // 40000 bytes in 16384-byte slots
    EXPECT_EQ(SoundArcBank_c::GetRawBlockCount(bank, "nothing"), 0);
    EXPECT_TRUE(log.contains("The archive file could not be opened: nothing.raw"));
    log.clear();
    // The last argument asks for 33 slots, one more than the fixture's bank has.
    EXPECT_EQ(SoundArcBank_c::StreamArchive(bank, "big", 0, 33), nullptr);
    EXPECT_TRUE(log.contains("Could not find a T_BANKSLOT for big in test sounds"));
}

TEST_F(ArchiveTest, AnArchiveStreamsFromThePackedDataFileThroughTheWorker) {
    const std::string raw = Pcm(30000); // 60000 bytes: several reads' worth
    std::vector<filearc::Entry> entries(2);
    entries[0].name = "packed.hdr";
    const std::string header = Header({Record{"hum", 60, 1, 0, 22050, 0, 60000}});
    entries[0].bytes.assign(header.begin(), header.end());
    entries[1].name = "packed.raw";
    entries[1].bytes.assign(raw.begin(), raw.end());
    filearc::Output out;
    std::string error;
    ASSERT_TRUE(filearc::Build(entries, filearc::Options{}, &out, &error)) << error;
    dir.write("cdfiles.dat", std::string(out.index.begin(), out.index.end()));
    dir.write("GVDATA.PAK", std::string(out.packed.begin(), out.packed.end()));
    ASSERT_EQ(FileList::GetInstance()->Open(("#" + dir.file("cdfiles.dat")).c_str(), (dir.path() + "/").c_str()), 1);
    // The raw size is found through the index here, as no loose packed.raw exists: 60000 / 16384
    // is about 3.7, so 4 slots.
    EXPECT_EQ(SoundArcBank_c::GetRawBlockCount(bank, "packed"), 4);
    SampleArchive* a = SoundArcBank_c::StreamArchive(bank, "packed", 0, -1);
    ASSERT_NE(a, nullptr);
    // The worker serves the read; poll as the game does, a step at a time.
    while (a->GetState() != SoundArchive::STATE_READY && a->GetState() != SoundArchive::STATE_FAILED) {  // until it settles, however busy the machine
        SampleArchive::UpdateAll(kStep);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(a->GetState(), SoundArchive::STATE_READY);
    const uint8_t* data = static_cast<PCSampleArchive*>(a)->GetData();
    // The whole length is compared, so a read that lands at the wrong place or is left out shows
    // up as a difference.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), raw.size()), raw);
    // And it plays: one OpenAL buffer with the sample's bytes.
    Sound hum;
    ASSERT_TRUE(hum.SetSample(a, "HUM", true));
    ASSERT_TRUE(hum.AcquireSlot());
    hum.Play();
    Step();
    // The buffer takes the record's 60000 bytes, not the 65536 of the four slots that hold them.
    EXPECT_EQ(Info(hum.GetSlot()->GetBuffer()).bufferBytes, 60000);
    EXPECT_TRUE(Info(hum.GetSlot()->GetBuffer()).playing);
    hum.Release();
    SampleArchive::DeleteAll();
    FileList::GetInstance()->Close();
    PCArchiveFileManager::closeManager();
}

TEST_F(ArchiveTest, HandlesBindToRecordsAndLeaveTheListWhole) {
    Write("set", {Record{"a", 50, 0, 0, 22050, 0, 4}, Record{"b", 50, 0, 0, 22050, 4, 4}}, Pcm(4));
    SampleArchive* a = Load("set");
    LogCapture log;
    Sound s1, s2;
    Sound3d t1;
    EXPECT_FALSE(s1.SetSample(a, "zzz", false));
    EXPECT_FALSE(log.contains("zzz"));
    EXPECT_FALSE(s1.SetSample(a, "zzz", true));
    EXPECT_TRUE(log.contains("ERROR zzz not found in SampleArchive set"));
    ASSERT_TRUE(s1.SetSample(a, "A", false));
    ASSERT_TRUE(s2.SetSampleByIndex(a, 1));
    ASSERT_TRUE(t1.SetSample(a, "b", false));
    EXPECT_EQ(s2.GetSample(), a->GetRecord(1));
    // Binding again clears the old binding first, so the list keeps every handle once.
    ASSERT_TRUE(s1.SetSample(a, "b", false));
    EXPECT_TRUE(log.contains("bound again"));
    s2.ClearSample();
    EXPECT_EQ(s2.GetArchive(), nullptr);
    EXPECT_EQ(s1.GetSample(), a->GetRecord(1));
    s2.ClearSample(); // unbound: nothing
    // A copy binds to the same record with a voice of its own.
    Sound3d t2 = t1;
    EXPECT_EQ(t2.GetSample(), t1.GetSample());
    ASSERT_TRUE(t1.AcquireSlot());
    Sound3d t3;
    t3 = t1;
    EXPECT_EQ(t3.GetSlot(), nullptr);
    Sound3d& same = t3;
    // Assignment to itself goes through a reference. If the old binding were cleared before the
    // source was read, the handle would lose its own record here.
    t3 = same;
    EXPECT_EQ(t3.GetSample(), a->GetRecord(1));
    // Deleting the archive unbinds what is still bound to it.
    SampleArchive::DeleteAll();
    EXPECT_TRUE(log.contains("deleted with handles still bound"));
    EXPECT_EQ(s1.GetArchive(), nullptr);
    EXPECT_EQ(t1.GetSample(), nullptr);
    EXPECT_EQ(t1.GetSlot(), nullptr);
    EXPECT_EQ(t2.GetArchive(), nullptr);
}

TEST_F(ArchiveTest, ReadSampleTakesTheSharedArchiveAfterSHARED) {
    Write("local", {Record{"idle", 50, 0, 0, 22050, 0, 4}}, Pcm(2));
    Write("shared", {Record{"idle", 50, 0, 0, 22050, 0, 4}}, Pcm(2));
    SampleArchive* local = Load("local");
    SampleArchive* shared = Load("shared");
    // The three reads take the words in turn: idle, then SHARED with its idle, then the last idle.
    // The third has no local archive and must stay unbound instead of falling back to the shared
    // one.
    const char script[] = "idle SHARED idle idle";
    ScriptReader reader;
    ASSERT_TRUE(reader.OpenBuffer(script, sizeof(script) - 1, "test"));
    Sound3d fromLocal, fromShared, none;
    fromLocal.ReadSample(&reader, local, shared);
    fromShared.ReadSample(&reader, local, shared);
    none.ReadSample(&reader, nullptr, shared);
    EXPECT_EQ(fromLocal.GetArchive(), local);
    EXPECT_EQ(fromShared.GetArchive(), shared);
    EXPECT_EQ(none.GetArchive(), nullptr);
    reader.CloseAll();
}

TEST(CopyBaseName, TheNameAfterTheLastSeparatorWithinTheCapacity) {
    // Both the backslash and the colon end a folder part. The capacity includes the terminator, so
    // 8 leaves room for the 7 characters of averyve, and a cut name is reported as false.
    struct {
        const char* path;
        size_t capacity;
        const char* name;
        bool fits;
    } cases[] = {{"c:\\data\\world\\ROCK.GEO", 32, "ROCK.GEO", true},
                 {"disk:rock.geo", 32, "rock.geo", true},
                 {"rock.geo", 32, "rock.geo", true},
                 {"a\\b\\", 32, "", true},
                 {"c:\\data\\averyveryverylongname.geo", 8, "averyve", false}};
    for (const auto& c : cases) {
        char out[64];
        // The fill makes the byte at out[capacity] a marker: it must still be x after the copy.
        // The buffer's 64 bytes keep that index inside it for both capacities.
        memset(out, 'x', sizeof(out));
        EXPECT_EQ(CopyBaseName(out, c.capacity, c.path), c.fits) << c.path;
        EXPECT_STREQ(out, c.name) << c.path;
        EXPECT_EQ(out[c.capacity], 'x') << "nothing written past the capacity";
    }
}

} // namespace sample_archive_test
