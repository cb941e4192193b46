#pragma once
// A flash movie parsed from an FL1 text source, as a loaded archive would give it: ready
// at once, with no archive behind it.

#include "Fl1Writer.h"
#include "states/flash/FlashData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class BytesMovie : public FlashData {
public:
    explicit BytesMovie(const std::string& source) {
        fl1writer::Movie movie;
        std::string error;
        EXPECT_TRUE(fl1writer::ParseSource(source, &movie, &error)) << error;
        EXPECT_TRUE(fl1writer::Build(movie, &m_Bytes, &error)) << error;
    }
    bool IsReady() override {
        if (m_File == nullptr) {
            m_File = new FlashFile;
            m_File->ParseData(m_Bytes.data(), m_Bytes.size());
            OnLoaded();
        }
        return true;
    }

private:
    std::vector<uint8_t> m_Bytes;
};
