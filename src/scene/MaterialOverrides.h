#pragma once
// An instance's own copies of materials: a mesh group drawn with material M under an
// instance (itself or an ancestor) that holds a copy of M draws with the copy instead,
// so that what the game changes on the copy (its frame) shows on that instance alone,
// not on every instance sharing M. The list owns its copies; each copy draws with its
// own record (PCMaterial::UseOwnRecord). Main thread only.

#include <vector>

class PCMaterial;

class MaterialOverrides {
public:
    MaterialOverrides() = default;
    ~MaterialOverrides();
    MaterialOverrides(const MaterialOverrides&) = delete;
    MaterialOverrides& operator=(const MaterialOverrides&) = delete;

    // `copy` (owned from now on) stands for `original`; a copy held before for the same
    // original is deleted. A null copy or original is ignored.
    void Add(const PCMaterial* original, PCMaterial* copy);
    // The copy standing for `original`, or null.
    PCMaterial* Find(const PCMaterial* original) const;
    bool IsEmpty() const { return m_Entries.empty(); }

private:
    struct Entry {
        const PCMaterial* original;
        PCMaterial* copy;
    };
    std::vector<Entry> m_Entries;
};
