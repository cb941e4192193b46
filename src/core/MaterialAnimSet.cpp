#include "core/MaterialAnimSet.h"

#include "core/ArchivePC.h"
#include "core/RandNum.h"

MaterialAnimSet& MaterialAnimSet::Instance() {
    static MaterialAnimSet set;
    // An archive that is unloaded takes its materials' animations with it.
    static const bool hooked = (ArchivePC::SetUnloadHook([](const void* archive) { set.Remove(archive, true); }), true);
    (void)hooked;
    return set;
}

// An archive adds its animations one after another, so the list keeps its end and
// each animation the set that lists it: adding costs the same however long the list.
void MaterialAnimSet::Add(MaterialAnim* animation) {
    if (animation == nullptr || animation->m_ListedIn == this) {
        return;
    }
    animation->SetNext(nullptr);
    animation->m_ListedIn = this;
    if (m_First == nullptr) {
        m_First = animation;
    } else {
        m_Last->SetNext(animation);
    }
    m_Last = animation;
}

void MaterialAnimSet::Update(float stepTime) {
    if (m_First == nullptr) {
        return;
    }
    if (!RandNum::PushSavedSeeds()) {
        return; // the seed stack is full (logged): skip rather than disturb another stream
    }
    // A zero pair (the first update) is seeded from the clock.
    RandNum::SetSeeds(m_SeedA, m_SeedB);
    for (MaterialAnim* a = m_First; a; a = a->GetNext()) {
        a->Update(stepTime);
    }
    RandNum::GetSeeds(&m_SeedA, &m_SeedB);
    RandNum::PopAndSaveSeeds();
}

void MaterialAnimSet::Remove(uintptr_t owner, bool destroy) {
    MaterialAnim** link = &m_First;
    m_Last = nullptr;
    while (*link) {
        MaterialAnim* current = *link;
        if (current->GetOwner() == owner) {
            *link = current->GetNext();
            current->SetNext(nullptr);
            current->m_ListedIn = nullptr;
            if (destroy) {
                delete current;
            }
        } else {
            m_Last = current;
            link = &current->m_Next;
        }
    }
}

int32_t MaterialAnimSet::GetCount() const {
    int32_t n = 0;
    for (MaterialAnim* a = m_First; a; a = a->GetNext()) {
        ++n;
    }
    return n;
}
