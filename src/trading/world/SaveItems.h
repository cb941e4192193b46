#pragma once
// The save items of the profile and the trading world: thin calls over the save
// serialiser (GFS) that answer whether the item went through, and the checks a load
// makes on what it reads (counts within their arrays, texts terminated inside their
// fields, finite numbers). Every item of the trading world and the profile is of
// ident 10 (the controller configuration is of ident 14); the ident only names an item
// in a tagged layout, which the program does not write.
//
// A failed item is logged (by GFS, or here for a value the load refuses) and the
// caller stops: a refused count or text leaves the field as it was (a text is
// terminated), and nothing is written past an array.

#include <cstdint>

namespace saveitem {

constexpr uint8_t IDENT = 10;
constexpr uint8_t CONTROLLER_IDENT = 14;

// One item of `size` bytes. `defaultData` fills it on a load of an archive older than
// `version` (zeros without one).
bool Bytes(void* address, int32_t size, float version = 0.0f, const void* defaultData = nullptr,
           uint8_t ident = IDENT);

template <class T> bool Value(T* value, float version = 0.0f, const T* defaultValue = nullptr) {
    return Bytes(value, static_cast<int32_t>(sizeof(T)), version, defaultValue);
}

// A float that a load takes only when it is finite (a saved number never is anything
// else); `what` names it in the log.
bool Float(float* value, const char* what, float version = 0.0f);

// A count of entries of an array of `capacity`: saving writes *count; loading reads it
// and takes it only within 0..capacity (else the load fails with a log naming `what`).
bool Count(int32_t* count, int32_t capacity, const char* what);

// A text field of `size` bytes (at most 64) saved whole: the text, then zeros, so that
// a save holds no bytes left over from an earlier, longer text. A load that finds no
// terminator inside the field terminates it in its last byte and fails with a log
// naming `what`.
bool Text(char* field, int32_t size, const char* what);

} // namespace saveitem
