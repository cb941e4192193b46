#pragma once
// The set of every material animation of every loaded archive: one call per fixed step
// advances them all on a random-number stream of their own, and unloading an archive
// drops exactly the animations that it brought. Main thread only.
//
// The set does not own its animations, except that Remove with the delete flag destroys
// those it unlinks. It frees nothing when it goes.

#include "scene/MaterialAnim.h"

#include <cstdint>

class MaterialAnimSet {
public:
    // The one set of the program.
    static MaterialAnimSet& Instance();

    MaterialAnimSet() = default;
    MaterialAnimSet(const MaterialAnimSet&) = delete;
    MaterialAnimSet& operator=(const MaterialAnimSet&) = delete;

    // Appends the animation at the end of the list; one already listed stays where it is.
    void Add(MaterialAnim* animation);
    // Advances every listed animation by the step (seconds) on the set's own seed pair:
    // the seed stack's current level and its seeds are the same afterwards, and the
    // saved pair is the set's new pair. An empty set touches neither.
    void Update(float stepTime);
    // Unlinks every animation of the owner, keeping the others in order; with `destroy`
    // set each unlinked animation is deleted.
    void Remove(uintptr_t owner, bool destroy);
    void Remove(const void* owner, bool destroy) { Remove(reinterpret_cast<uintptr_t>(owner), destroy); }

    MaterialAnim* GetFirst() const { return m_First; }
    int32_t GetCount() const;
    void GetSeeds(uint32_t* a, uint32_t* b) const {
        *a = m_SeedA;
        *b = m_SeedB;
    }

private:
    uint32_t m_SeedA = 0;
    uint32_t m_SeedB = 0;
    MaterialAnim* m_First = nullptr;
    MaterialAnim* m_Last = nullptr;  // the end of the list, where Add appends
};
