/*
 * Builds a byte buffer one field at a time: each appender adds to the end of the vector and
 * returns the same object, so chained calls read in the order the fields are laid out. Floats and
 * lists go through the single-value writers, which leaves s16 and u32 to settle the byte order. No
 * padding is added between fields.
 */
#pragma once
// Hand-made little-endian bytes for the readers' tests.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

struct Bytes {
    std::vector<uint8_t> b;

    Bytes& s16(int16_t v) {
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        // Going through uint16_t keeps sign bits out of the shift: -2 is 0xFFFE and is stored as
        // FE FF.
        b.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
        return *this;
    }
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    Bytes& f32(float f) {
        uint32_t bits;
        // Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and is stored
        // as 00 00 80 3F.
        memcpy(&bits, &f, 4);
        return u32(bits);
    }
    Bytes& f32s(std::initializer_list<float> values) {
        for (float f : values) {
            f32(f);
        }
        return *this;
    }
    Bytes& s16s(std::initializer_list<int16_t> values) {
        for (int16_t v : values) {
            s16(v);
        }
        return *this;
    }
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Byte by byte: GCC 12 at -O2 takes vector::insert of a run for an overflow.
    Bytes& zeros(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            b.push_back(0);
        }
        return *this;
    }
    // The other object must not be this one, since growing the vector being looped over can
    // invalidate the loop's iterators.
    Bytes& bytes(const Bytes& other) {
        for (uint8_t v : other.b) {
            b.push_back(v);
        }
        return *this;
    }
    size_t size() const { return b.size(); }
};
