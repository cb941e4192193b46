#pragma once
// Block animations: named instances of a land block whose three parameters drift for
// ever between two values ("PARANIM" / "MORPHANIM" x from to instance y in the block's
// land script). Each step the parameter climbs (2 a second) or falls (3 a second)
// towards a goal drawn at random in [0, 1); on reaching it a new goal is drawn. The
// instance's parameters 0, 1 and 2 get from + (to - from) x parameter.
//
// BLOCKANIM-OBJ { LOOPING INSTANCE-NAME name LOOP-END-FRAME n } sets a named child of
// the block's scene to loop (ending at frame n); it keeps no object of its own.

#include <cstdint>
#include <memory>
#include <vector>

class LandBlock;
class ScriptReader;
class T_INSTANCE;

class BlockAnim {
public:
    // The rest of "PARANIM" x from to instance y: the words x and y are read and ignored;
    // the instance is the block's (null when it has none of that name).
    void Read(ScriptReader& reader, const LandBlock* block);
    // One step of t seconds; nothing without a target.
    void Update(float t);

    T_INSTANCE* target = nullptr;
    float from = 0.0f;
    float to = 0.0f;
    float goal = 0.0f;
    float parameter = 0.0f;
};

class BlockAnimSet {
public:
    // A new animation at the head of the set.
    BlockAnim* Add();
    // Every animation, head first.
    void UpdateAll(float t);
    void Clear();
    int32_t GetCount() const { return static_cast<int32_t>(m_Anims.size()); }
    BlockAnim* Get(int32_t i) const { return m_Anims[static_cast<size_t>(i)].get(); }

private:
    std::vector<std::unique_ptr<BlockAnim>> m_Anims; // head first
};

// "BLOCKANIM-OBJ" and its scope, for the block whose land script runs (null: read and
// ignored).
void CommandNewBlockAnimObj(ScriptReader& reader, LandBlock* block);
