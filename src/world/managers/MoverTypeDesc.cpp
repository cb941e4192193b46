/*
 * Builds descriptions of mover types, turns them into manager slots and holds the shared state a
 * running type script reads. A caller fills a description, which is copied into a slot with its
 * flag bits unpacked and a new id drawn from the counter. The loaders then fill the slot's archive
 * pointers, and the context publishes them around a script run; being static, it holds one type at
 * a time. Names are copied, but the parts table and the object list are passed on as pointers, so
 * they must outlive the slot's use of them.
 */
#include "world/managers/MoverTypeDesc.h"

#include "core/StringUtils.h"
#include "world/movers/Mover.h"

#include <cstring>

namespace {
int32_t g_NextTypeId = 0;

void CopyName(char* out, int capacity, const char* text) {
    if (text == nullptr) {
        out[0] = '\0';
        return;
    }
    StrCopyCut(out, static_cast<size_t>(capacity), text);
}
} // namespace

void MoverMgrDesc::SetName(const char* text) { CopyName(name, sizeof(name), text); }

MoverTypeDesc::MoverTypeDesc(const char* typeName, const char* graphics, const char* physics, const char* sound,
                             int actionPoint, int hasSound, int hasPhysics, int hasAnimation, const char* animation,
                             int privateArchives, int player, int instanceCount, const char* secondAnimation,
                             const char* sharedSound, uint32_t typeValue, int replaceable) {
    Clear();
    SetName(typeName);
    CopyName(graphicsName, NAME_LENGTH, graphics);
    CopyName(physicsName, NAME_LENGTH, physics);
    CopyName(soundName, NAME_LENGTH, sound);
    SetAnimationName(secondAnimation ? secondAnimation : animation);
    CopyName(sharedSoundName, NAME_LENGTH, sharedSound);
    // OWNS_OBJECT_LIST has no parameter here; a caller that hands its list over to the manager has
    // to set that flag afterwards.
    flags = static_cast<uint8_t>((actionPoint >= 1 ? ACTION_POINT : 0) | (hasSound >= 1 ? HAS_SOUND : 0) |
                                 (hasPhysics >= 1 ? HAS_PHYSICS : 0) | (hasAnimation >= 1 ? HAS_ANIMATION : 0) |
                                 (privateArchives >= 1 ? PRIVATE : 0) | (player >= 1 ? PLAYER : 0) |
                                 (replaceable >= 1 ? REPLACEABLE : 0));
    // The count is held in a byte, so it is clamped rather than wrapped: 300 becomes 255 and -1
    // becomes 0.
    instances = static_cast<uint8_t>(instanceCount < 0 ? 0 : (instanceCount > 255 ? 255 : instanceCount));
    value = typeValue;
}

void MoverTypeDesc::Reset() {
    name[0] = graphicsName[0] = physicsName[0] = soundName[0] = animationName[0] = sharedSoundName[0] = '\0';
    flags = 0;
    partsFlag = 0;
    partsTable = nullptr;
    objectList = nullptr;
    graphicsCount = 1;
}

void MoverTypeDesc::Clear() {
    Reset();
    instances = 1;
    value = 0;
}

void MoverTypeDesc::SetName(const char* text) { CopyName(name, NAME_LENGTH, text); }
void MoverTypeDesc::SetAnimationName(const char* text) { CopyName(animationName, NAME_LENGTH, text); }

void MoverTypeSlot::Reset() {
    // Zero bytes make the pointers null and the name empty, which is what IsFree tests; the fields
    // set below are those whose default is not zero.
    memset(static_cast<void*>(this), 0, sizeof(*this));
    id = -1;
    hasSound = hasPhysics = hasAnimation = 1;
    graphicsCount = 1;
    applyToAll = 1;
}

// instancesMade, expectResident, missing, applyToAll and the script names are not written here and
// keep what the slot held, so a slot used before needs Reset first.
void MoverTypeSlot::InitFromDesc(const MoverTypeDesc& desc) {
    CopyName(name, NAME_LENGTH, desc.name);
    CopyName(graphicsName, NAME_LENGTH, desc.graphicsName);
    CopyName(physicsName, NAME_LENGTH, desc.physicsName);
    CopyName(soundName, NAME_LENGTH, desc.soundName);
    hasSound = (desc.flags & MoverTypeDesc::HAS_SOUND) ? 1 : 0;
    hasPhysics = (desc.flags & MoverTypeDesc::HAS_PHYSICS) ? 1 : 0;
    hasAnimation = (desc.flags & MoverTypeDesc::HAS_ANIMATION) ? 1 : 0;
    privateArchives = (desc.flags & MoverTypeDesc::PRIVATE) ? 1 : 0;
    playerType = (desc.flags & MoverTypeDesc::PLAYER) ? 1 : 0;
    ownsObjectList = (desc.flags & MoverTypeDesc::OWNS_OBJECT_LIST) ? 1 : 0;
    // A type not marked REPLACEABLE starts refused, and ReplaceTypeScripts returns false for it.
    swapState = (desc.flags & MoverTypeDesc::REPLACEABLE) ? SWAP_IDLE : SWAP_REFUSED;
    instancesPending = desc.instances;
    CopyName(animationName, SCRIPT_NAME_LENGTH, desc.animationName);
    if (desc.sharedSoundName[0]) CopyName(sharedSoundName, NAME_LENGTH, desc.sharedSoundName);
    partsFlag = desc.partsFlag;
    graphicsCount = desc.graphicsCount;
    partsTable = desc.partsTable;
    objectList = desc.objectList;
    value = desc.value;
    for (Archive*& a : graphics) a = nullptr;
    physics = script = secondScript = animation = secondAnimation = nullptr;
    sound = nullptr;
    graphicsLoaded = physicsLoaded = animationLoaded = scriptLoaded = soundLoaded = 0;
    unloadRetry = unloaded = 0;
    secondAnimationName[0] = '\0';
    id = MoverTypeIds::Next();
}

void MoverTypeSlot::GetBaseName(char* out, int capacity) const {
    CopyName(out, capacity, name);
    const size_t length = strlen(out);
    // TANK.TXT becomes TANK, and a name of four characters or fewer becomes empty. The cut is made
    // on the copy, so the slot's own name stays whole.
    out[length >= 4 ? length - 4 : 0] = '\0';
}

int32_t MoverTypeIds::Next() { return g_NextTypeId++; }
int32_t MoverTypeIds::Peek() { return g_NextTypeId; }

Archive* MoverTypeContext::graphics[MoverTypeSlot::MAX_GRAPHICS] = {};
Archive* MoverTypeContext::physics = nullptr;
Archive* MoverTypeContext::animation = nullptr;
Archive* MoverTypeContext::secondAnimation = nullptr;
Archive* MoverTypeContext::script = nullptr;
SampleArchive* MoverTypeContext::sound = nullptr;
ObjectList* MoverTypeContext::objectList = nullptr;
uint32_t MoverTypeContext::value = 0;
uint16_t MoverTypeContext::currentTypeId = MoverTypeContext::NO_TYPE;

// This also clears the two overrides in Mover, which InstantiateType sets along with the context
// and which would otherwise still point at this type's archives when later movers are made.
void MoverTypeContext::Clear() {
    for (Archive*& a : graphics) a = nullptr;
    physics = animation = secondAnimation = script = nullptr;
    sound = nullptr;
    objectList = nullptr;
    value = 0;
    currentTypeId = NO_TYPE;
    Mover::s_GraphicsArchiveOverride = nullptr;
    Mover::s_PhysicsArchiveOverride = nullptr;
}
