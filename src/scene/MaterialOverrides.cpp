/*
 * Keeps original-to-copy pairs in a list, searched by the original's address, and deletes the
 * copies it holds when they are replaced or the list goes.
 */
#include "scene/MaterialOverrides.h"

#include "scene/PCMaterial.h"

MaterialOverrides::~MaterialOverrides() {
    for (Entry& e : m_Entries) delete e.copy;
}

void MaterialOverrides::Add(const PCMaterial* original, PCMaterial* copy) {
    if (original == nullptr || copy == nullptr) return;
    copy->UseOwnRecord();
    for (Entry& e : m_Entries) {
        if (e.original == original) {
            // Adding the same copy again must not delete it, or the entry would dangle.
            if (e.copy != copy) delete e.copy;
            e.copy = copy;
            return;
        }
    }
    m_Entries.push_back(Entry{original, copy});
}

PCMaterial* MaterialOverrides::Find(const PCMaterial* original) const {
    for (const Entry& e : m_Entries) {
        if (e.original == original) return e.copy;
    }
    return nullptr;
}
