#include "core/MaterialAnimSet.h"

#include "core/RandNum.h"

MaterialAnimSet& MaterialAnimSet::Instance() {
    static MaterialAnimSet set;
    return set;
}

void MaterialAnimSet::Add(MaterialAnim* animation) {
    if (animation == nullptr) {
        return;
    }
    if (m_First == nullptr) {
        animation->SetNext(nullptr);
        m_First = animation;
        return;
    }
    MaterialAnim* last = m_First;
    for (MaterialAnim* a = m_First; a; a = a->GetNext()) {
        if (a == animation) {
            return;
        }
        last = a;
    }
    animation->SetNext(nullptr);
    last->SetNext(animation);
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
    while (*link) {
        MaterialAnim* current = *link;
        if (current->GetOwner() == owner) {
            *link = current->GetNext();
            current->SetNext(nullptr);
            if (destroy) {
                delete current;
            }
        } else {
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
