#pragma once
// What T_INSTANCE::BindAnimations asks of a set of named animations: its entries, each
// with the name of the node it drives, its key-frame record and the object bound to
// it (null when none).

#include <cstdint>

struct KeyframeTracks;

class AnimationSet {
public:
    virtual ~AnimationSet() = default;
    virtual int32_t GetEntryCount() = 0;
    virtual const char* GetEntryName(int32_t index) = 0;
    virtual KeyframeTracks* GetEntryRecord(int32_t index) = 0;
    virtual void* GetEntryObject(int32_t index) = 0;
};
