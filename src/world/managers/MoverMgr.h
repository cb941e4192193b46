#pragma once
// A mover manager: the archive sets of the mover types that gameplay brings into the
// world at run time. Each type streams its archives (physics, script, graphics, sound,
// then animation) into the manager's own banks, one request per update, then makes its
// instances through its type script, one per update; types are unloaded again (soft:
// waiting while a mover of the type is enabled), and their scripts may be swapped.
// Types that find no free slot wait in a queue and move up one per update.
//
// Main thread only; the archives stream on the archive system's worker and are polled.

#include "world/managers/MoverTypeDesc.h"

#include <cstdint>

class Mover;
class World;

class MoverMgr {
public:
    static constexpr int NAME_LENGTH = 39;
    enum State : uint8_t { STATE_INIT = 0, STATE_ACTIVE = 1, STATE_RELEASE = 2, STATE_RELEASED = 3 };
    enum BankKind { BANK_GRAPHICS = 0, BANK_SOUND, BANK_PHYSICS, BANK_SCRIPT, BANK_ANIMATION, BANK_COUNT };

    MoverMgr();
    ~MoverMgr();
    MoverMgr(const MoverMgr&) = delete;
    MoverMgr& operator=(const MoverMgr&) = delete;

    void Init(const MoverMgrDesc& desc);
    // Once per frame.
    void Update();
    // The new type's id, or -1 when both the type slots and the queue are full.
    int32_t AddType(const MoverTypeDesc& desc, bool expectResident);
    bool ReleaseById(int32_t id, bool soft, bool letGo);
    // False while a mover of the type is busy (soft), the unload then retried each update.
    bool UnloadType(int32_t index, bool soft, bool letGo);
    void UnloadAll();
    void Release();
    bool IsReleased() const;
    bool AllTypesLoaded() const;
    bool IsIdle() const;
    bool HasNoType(int32_t id) const { return FindType(id) < 0; }
    // True when the type of that id, queued or held, can never load: an archive it needs
    // is missing from the game's files (logged when found).
    bool IsTypeMissing(int32_t id) const;
    int32_t FindType(int32_t id) const;
    int32_t FindQueued(int32_t id) const;
    void ClearQueued(int32_t index);
    // False when no type slot holds the id (a queued type has nothing to swap yet) or
    // the type refuses swaps.
    bool ReplaceTypeScripts(Mover* mover, int32_t id, const char* script, const char* animation,
                            const char* secondAnimation, const char* secondScript, bool thisMoverOnly);

    // Adds n to the instances pending of the type with the id (queued or slotted).
    void AddInstances(int32_t id, int32_t n);
    int32_t GetTypeId(int32_t index) const;

    const char* GetName() const { return m_Name; }
    uint8_t GetState() const { return m_State; }
    void SetState(uint8_t state) { m_State = state; }
    bool DeletesAtOnce() const { return m_DeleteAtOnce != 0; }
    int32_t GetTypeSlotCount() const { return m_TypeSlotCount; }
    int32_t GetQueueSlotCount() const { return m_QueueSlotCount; }
    int32_t GetFreeTypeSlots() const { return m_FreeTypeSlots; }
    int32_t GetFreeQueueSlots() const { return m_FreeQueueSlots; }
    int32_t GetGraphicsArchiveCount() const { return m_GraphicsArchiveCount; }
    T_ARCBANK* GetBank(int kind) const { return kind >= 0 && kind < BANK_COUNT ? m_Banks[kind] : nullptr; }
    MoverTypeSlot* GetTypeSlot(int32_t index) { return index >= 0 && index < m_TypeSlotCount ? &m_Types[index] : nullptr; }
    MoverTypeSlot* GetQueueSlot(int32_t index) { return index >= 0 && index < m_QueueSlotCount ? &m_Queue[index] : nullptr; }
    // Frees both arrays (Release; a regional manager's release step).
    void FreeArrays();

    // The world the managers' movers live in: the land's, else the game's once it is set
    // up; null before.
    static World* GetWorld();

    // Parent slots for a sub-bank of t types of z bytes over parent slots of s bytes.
    static int32_t ParentSlots(int32_t types, int32_t bytesPerType, int32_t parentSlotSize);

private:
    void PromoteQueued();
    void ProcessTypes();
    void ProcessType(MoverTypeSlot& slot, int32_t index);
    void ReleaseBanks();
    void MakeBank(int kind, const MoverMgrDesc& desc);

    // The loaders (MoverMgrLoaders.cpp); each makes one request.
    void LoadPhysics(MoverTypeSlot& slot);
    void LoadScripts(MoverTypeSlot& slot);
    void LoadGraphics(MoverTypeSlot& slot);
    void LoadSounds(MoverTypeSlot& slot);
    void LoadAnimation(MoverTypeSlot& slot);
    bool ArchivesReady(const MoverTypeSlot& slot) const;
    bool AnimationReady(const MoverTypeSlot& slot) const;
    bool AnyArchiveListed(const MoverTypeSlot& slot) const;
    void InstantiateType(MoverTypeSlot& slot);
    void DropArchives(MoverTypeSlot& slot, bool letGo);

    // The script swap's steps (MoverMgrSwap.cpp).
    void SwapStep(MoverTypeSlot& slot);
    void SwapRelease(MoverTypeSlot& slot);
    void SwapLoad(MoverTypeSlot& slot);
    void SwapRun(MoverTypeSlot& slot);

    char m_Name[NAME_LENGTH + 1];
    MoverTypeSlot* m_Types = nullptr;
    int32_t m_TypeSlotCount = 0;
    MoverTypeSlot* m_Queue = nullptr;
    int32_t m_QueueSlotCount = 0;
    T_ARCBANK* m_Banks[BANK_COUNT] = {};
    uint8_t m_State = STATE_INIT;
    int8_t m_FreeQueueSlots = 0;
    int8_t m_FreeTypeSlots = 0;
    uint16_t m_GraphicsArchiveCount = 0;
    uint8_t m_DeleteAtOnce = 0;
};
