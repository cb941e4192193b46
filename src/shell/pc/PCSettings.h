#pragma once
// The PC-only settings: opaque byte blobs, one per owner (two controllers, the
// renderer, the sound device), kept in "GVHX.cfg" in the save folder.

#include <cstdint>

class PCSettings {
public:
    static PCSettings* GetInstance();

    PCSettings();
    virtual ~PCSettings();

    // Reads the file; true when it was read. A damaged file counts as no file: the
    // blobs are left as defaults (empty) and nothing is half applied.
    bool LoadSettings();
    void SaveSettings();
    // Frees every blob.
    void ClearSettings();

    // Each getter writes the blob's size to `size` when given and copies at most
    // `capacity` bytes of the blob into `destination`; true when a blob is there.
    bool GetControllerData(void* destination, uint32_t* size, uint32_t capacity, int player);
    bool GetRendererData(void* destination, uint32_t* size, uint32_t capacity);
    bool GetSoundData(void* destination, uint32_t* size, uint32_t capacity);
    void SetControllerData(const void* data, uint32_t size, int player);
    void SetRendererData(const void* data, uint32_t size);
    void SetSoundData(const void* data, uint32_t size);
};
