#pragma once
// The records of the mover managers: a manager's creation description, a caller's
// description of one mover type, the slot a type lives in inside its manager, and the
// context that publishes the archives of the type whose script is running to the mover
// and vehicle script readers.

#include <cstdint>

class Archive;
class ObjectList;
class SampleArchive;
class T_ARCBANK;
class Mover;
struct T_BANKSLOT;

// A manager's creation description (read once by MoverMgr::Init).
struct MoverMgrDesc {
    char name[32] = {};
    uint8_t typeSlotCount = 0;
    T_ARCBANK* graphicsParent = nullptr;
    int32_t graphicsSlotSize = 0;
    T_ARCBANK* soundParent = nullptr;
    int32_t soundSlotSize = 0;
    T_ARCBANK* physicsParent = nullptr;
    int32_t physicsSlotSize = 0;
    T_ARCBANK* scriptParent = nullptr;
    int32_t scriptSlotSize = 0;
    T_ARCBANK* animationParent = nullptr;
    int32_t animationSlotSize = 0;
    uint8_t unused = 0;
    uint8_t deleteAtOnce = 0;
    uint8_t allocationFlags = 0;
    int32_t queueSlotCount = -1;
    // Regional managers only.
    int32_t groupCount = 0;
    int32_t entryCount = 0;
    uint8_t noInnerManager = 0;

    void SetName(const char* text);
};

// One mover type as a caller describes it.
struct MoverTypeDesc {
    static constexpr int NAME_LENGTH = 36;
    static constexpr int MAX_PARTS = 28;
    enum Flag : uint8_t {
        ACTION_POINT = 0x01,
        HAS_SOUND = 0x02,
        HAS_PHYSICS = 0x04,
        HAS_ANIMATION = 0x08,
        PRIVATE = 0x10,
        PLAYER = 0x20,
        OWNS_OBJECT_LIST = 0x40,
        REPLACEABLE = 0x80,
    };

    MoverTypeDesc() { Clear(); }
    // Flags count as set when 1 or more; null names stay empty; a non-null second
    // animation name replaces the first.
    MoverTypeDesc(const char* name, const char* graphicsName, const char* physicsName, const char* soundName,
                  int actionPoint, int hasSound, int hasPhysics, int hasAnimation, const char* animationName,
                  int privateArchives, int player, int instances, const char* secondAnimationName = nullptr,
                  const char* sharedSoundName = nullptr, uint32_t value = 0, int replaceable = 0);

    // Empties the six names and the flags, clears the parts flag and the object list,
    // graphics count 1.
    void Reset();
    // Reset, instances 1 and value 0.
    void Clear();
    void SetName(const char* text);
    void SetAnimationName(const char* text);

    char name[NAME_LENGTH];
    char graphicsName[NAME_LENGTH];
    char physicsName[NAME_LENGTH];
    char soundName[NAME_LENGTH];
    char animationName[NAME_LENGTH];
    char sharedSoundName[NAME_LENGTH];
    uint8_t partsFlag;
    uint8_t graphicsCount;
    uint8_t instances;
    uint8_t flags;
    // Up to 28 graphics archive names, in records of four.
    const char (*partsTable)[NAME_LENGTH];
    ObjectList* objectList;
    uint32_t value;
};

// One type inside a manager. Free while its name is empty.
struct MoverTypeSlot {
    static constexpr int NAME_LENGTH = MoverTypeDesc::NAME_LENGTH;
    static constexpr int SCRIPT_NAME_LENGTH = 64;
    static constexpr int MAX_GRAPHICS = MoverTypeDesc::MAX_PARTS;
    enum SwapState : int32_t { SWAP_REFUSED = 0, SWAP_IDLE = 1, SWAP_RELEASE = 2, SWAP_LOAD = 3, SWAP_RUN = 4 };

    MoverTypeSlot() { Reset(); }
    // Empties the slot (free again) and forgets its archives without releasing them.
    void Reset();
    // Fills the slot from a description and gives it the next type id.
    void InitFromDesc(const MoverTypeDesc& desc);
    bool IsFree() const { return name[0] == '\0'; }
    // The type name without its last four characters.
    void GetBaseName(char* out, int capacity) const;

    Archive* graphics[MAX_GRAPHICS];
    Archive* physics;
    Archive* script;
    Archive* secondScript;
    Archive* animation;
    Archive* secondAnimation;
    SampleArchive* sound;
    int32_t id;
    char name[NAME_LENGTH];
    char graphicsName[NAME_LENGTH];
    char physicsName[NAME_LENGTH];
    char soundName[NAME_LENGTH];
    uint8_t graphicsLoaded, physicsLoaded, animationLoaded, scriptLoaded, soundLoaded;
    uint8_t unloadRetry;
    uint8_t unloaded;
    uint8_t hasSound, hasPhysics, hasAnimation;
    int32_t swapState;
    char animationName[SCRIPT_NAME_LENGTH];
    char secondAnimationName[SCRIPT_NAME_LENGTH];
    char scriptName[SCRIPT_NAME_LENGTH];
    char secondScriptName[SCRIPT_NAME_LENGTH];
    char oldAnimationName[SCRIPT_NAME_LENGTH];
    char oldSecondAnimationName[SCRIPT_NAME_LENGTH];
    char oldScriptName[SCRIPT_NAME_LENGTH];
    char oldSecondScriptName[SCRIPT_NAME_LENGTH];
    uint8_t privateArchives;
    uint8_t playerType;
    uint8_t expectResident;
    uint8_t instancesPending;
    uint8_t instancesMade;
    char sharedSoundName[NAME_LENGTH];
    uint8_t partsFlag;
    uint8_t graphicsCount;
    uint8_t ownsObjectList;
    uint8_t applyToAll;
    const char (*partsTable)[NAME_LENGTH];
    ObjectList* objectList;
    uint32_t value;
    Mover* requestingMover;
    T_BANKSLOT* graphicsSlot;
    // Set when an archive the type needs is not in the game's files: the type can never
    // load, so nothing should wait for its movers.
    uint8_t missing;
};

// The program-wide counter of type ids: an id is never given twice while the program
// runs.
namespace MoverTypeIds {
int32_t Next();
// The id the next type will take.
int32_t Peek();
} // namespace MoverTypeIds

// The archives of the type whose script is being run; all null at other times.
struct MoverTypeContext {
    static constexpr uint16_t NO_TYPE = 65535;
    static Archive* graphics[MoverTypeSlot::MAX_GRAPHICS];
    static Archive* physics;
    static Archive* animation;
    static Archive* secondAnimation;
    static Archive* script;
    static SampleArchive* sound;
    static ObjectList* objectList;
    static uint32_t value;
    // The type number every new mover takes (65535: none).
    static uint16_t currentTypeId;

    // Every entry null, no current type.
    static void Clear();
};
