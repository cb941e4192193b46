#pragma once
// The table of the three camera slots and the current one. The current camera
// everywhere in the game is the camera of the current slot.

#include <cstdint>

class Camera;

class CameraSlots {
public:
    static constexpr int32_t SLOT_COUNT = 3;
    enum Kind : int32_t { EMPTY = 0, GAME_CAMERA = 1, SECOND_CAMERA = 2 };
    struct Slot {
        Camera* camera = nullptr;
        int32_t kind = EMPTY;
        uint8_t owned = 0; // the table deletes the camera when it is released
    };

    // Every slot empty and slot 0 current (the cameras are not released).
    void Clear();
    // Takes the first empty slot: false (logged) when all three are taken.
    bool Add(Camera* camera, int32_t kind, bool makeCurrent, bool notOwned);
    // Makes the first slot of the kind current; nothing when there is none.
    void Select(int32_t kind);
    // Each camera's release, owned cameras deleted, every slot emptied.
    void ReleaseAll();
    Camera* GetCurrent() const { return m_Slots[m_Current].camera; }
    int32_t GetCurrentIndex() const { return m_Current; }
    const Slot& GetSlot(int32_t index) const { return m_Slots[index]; }

private:
    Slot m_Slots[SLOT_COUNT];
    int32_t m_Current = 0;
};

extern CameraSlots g_CameraSlots;
// The camera of the current slot.
Camera* GetCurrentCamera();
