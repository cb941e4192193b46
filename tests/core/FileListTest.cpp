// The data-file index decoded from bytes written out by hand, field by field, as the
// index layout gives them: two-byte stub numbers and packed-mask bits against bit 29.
#include "core/FileList.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace file_list_test {

namespace {

// Builds an index image: header, root, suffix, then the tables in file order.
struct IndexImage {
    uint32_t mask = 0;
    std::vector<std::string> paths;
    std::vector<uint32_t> blockIndexes, sizes; // packed files
    uint32_t blockSize = 2048;
    std::vector<std::vector<uint8_t>> names; // stub-number byte strings, without the 0
    std::vector<uint32_t> locations, extras;
    std::vector<std::string> stubs; // stub 1 first

    std::vector<uint8_t> bytes;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void Text(const std::string& s, size_t size) {
        std::string padded = s;
        padded.resize(size, '\0');
        bytes.insert(bytes.end(), padded.begin(), padded.end());
    }

    std::vector<uint8_t> Build() {
        std::string pathText;
        std::vector<uint32_t> pathOffsets;
        for (const std::string& p : paths) {
            pathOffsets.push_back(static_cast<uint32_t>(pathText.size()));
            pathText += p;
            pathText += '\0';
        }
        const std::string packedName = "GVDATA.PAK";
        std::string stubText;
        std::vector<uint32_t> stubOffsets;
        for (const std::string& s : stubs) {
            stubOffsets.push_back(static_cast<uint32_t>(stubText.size()));
            stubText += s;
            stubText += '\0';
        }
        std::string nameText;
        std::vector<uint32_t> nameOffsets;
        for (const auto& n : names) {
            nameOffsets.push_back(static_cast<uint32_t>(nameText.size()));
            nameText.append(n.begin(), n.end());
            nameText += '\0';
        }
        bytes.clear();
        Text("file", 4);
        U32(3);                                   // version
        U32(mask);                                // packed mask
        U32(8);                                   // root length
        U32(4);                                   // suffix length
        U32(static_cast<uint32_t>(paths.size())); // path count
        U32(static_cast<uint32_t>(pathText.size()));
        U32(static_cast<uint32_t>(sizes.size())); // packed count
        U32(static_cast<uint32_t>(packedName.size() + 1));
        U32(blockSize);
        U32(static_cast<uint32_t>(names.size())); // file count
        U32(1);                                   // file-name text present
        Text("ROOT/", 8);
        Text("", 4);
        for (uint32_t o : pathOffsets) U32(o);
        Text(pathText, pathText.size());
        if (!sizes.empty()) {
            Text(packedName, packedName.size() + 1);
            for (uint32_t b : blockIndexes) U32(b);
            for (uint32_t s : sizes) U32(s);
        }
        for (uint32_t o : nameOffsets) U32(o);
        for (uint32_t l : locations) U32(l);
        for (uint32_t e : extras) U32(e);
        U32(static_cast<uint32_t>(stubs.size()));
        if (!stubs.empty()) {
            U32(static_cast<uint32_t>(stubText.size()));
            for (uint32_t o : stubOffsets) U32(o);
            Text(stubText, stubText.size());
        }
        Text(nameText, nameText.size());
        return bytes;
    }
};

class FileListBytes : public ::testing::Test {
protected:
    void TearDown() override { FileList::GetInstance()->Close(); }
};

} // namespace

TEST_F(FileListBytes, StubBytesAbove127MakeTwoByteNumbers) {
    IndexImage image;
    image.mask = 0x80000000u;
    // 258 stubs: stub 2 "AAA", stub 5 ".ARC", stub 258 "ZED", the rest fillers.
    for (int k = 1; k <= 258; ++k) {
        std::string stub = k == 2 ? "AAA" : k == 5 ? ".ARC" : k == 258 ? "ZED" : "Q";
        if (stub == "Q") {
            stub += std::to_string(k);
        }
        image.stubs.push_back(stub);
    }
    image.names = {{0x02}, {0x81, 0x02, 0x05}}; // "AAA", then stub 258 + stub 5
    image.locations = {0x80000000u, 0x80000001u};
    image.extras = {11, 22};
    image.blockIndexes = {0, 3};
    image.sizes = {10, 20};
    const std::vector<uint8_t> bytes = image.Build();
    FileList* list = FileList::GetInstance();
    ASSERT_TRUE(list->Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(list->GetStubCount(), 258);
    char name[FileList::NAME_LENGTH];
    ASSERT_TRUE(list->GetName(1, sizeof(name), name));
    EXPECT_EQ(std::string(name), "ZED.ARC");

    char full[FileList::NAME_LENGTH];
    uint32_t extra = 0;
    EXPECT_EQ(list->Lookup("zed.arc", full, &extra, nullptr), 1);
    EXPECT_EQ(extra, 22u);
    int64_t offset = -1;
    int32_t size = -1;
    ASSERT_TRUE(list->GetEntry(1, &offset, &size));
    EXPECT_EQ(offset, 3 * 2048);
    EXPECT_EQ(size, 20);
}

TEST_F(FileListBytes, PackedMaskBitWinsOverBit29) {
    IndexImage image;
    image.mask = 0xA0000000u; // bit 29 is one of the mask bits here
    image.paths = {"DIR0/", "DIR1/"};
    image.names = {{'B', 'B', 'B'}, {'C', 'C', 'C'}, {'D', 'D', 'D'}};
    image.locations = {0x20000001u, 0x80000000u, 0x00000001u};
    image.extras = {0, 0, 0};
    image.blockIndexes = {0, 1};
    image.sizes = {5, 6};
    const std::vector<uint8_t> bytes = image.Build();
    FileList* list = FileList::GetInstance();
    ASSERT_TRUE(list->Parse(bytes.data(), bytes.size()));
    char full[FileList::NAME_LENGTH];
    // Bit 29 is a mask bit: "BBB" is packed file 1, not a folder-alone path.
    EXPECT_EQ(list->Lookup("BBB", full, nullptr, nullptr), 1);
    EXPECT_EQ(list->Lookup("CCC", full, nullptr, nullptr), 0);
    // No mask bit: a loose file under the root and path 1.
    EXPECT_EQ(list->Lookup("ddd", full, nullptr, nullptr), FileList::LOOSE);
    EXPECT_EQ(std::string(full), "ROOT/DIR1/DDD");
}

} // namespace file_list_test
