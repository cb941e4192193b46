#pragma once
// What the rigid bodies of the program's own world carry in their user object: either a
// link back to the mover that owns the body (MoverBodyLink) or the smashable group the
// body breaks with (SmashableUserData). Both start with a word that tells them apart:
// 0 for a mover link, never 0 for a smashable. The contact code reads a body's object
// through BodyUserObject and casts by that word.
//
// g_MoverBodyLinks: a fixed table of links (20 in the game); a full table refuses the
// extra mover with a log, and its body carries nothing.

#include <cstdint>

class Mover;
class RigidBody;
class SmashableUserData;

struct BodyUserObject {
    static constexpr uint32_t MOVER_LINK = 0;
    explicit BodyUserObject(uint32_t word) : m_Word(word) {}
    uint32_t m_Word;
};

struct MoverBodyLink : BodyUserObject {
    MoverBodyLink() : BodyUserObject(MOVER_LINK) {}
    Mover* mover = nullptr;
};

namespace MoverBodyLinks {
// Frees the table and makes `count` free links.
void Init(int32_t count);
void Free();
int32_t GetCount();
// The first free link takes the mover; null (logged) when every link is taken.
MoverBodyLink* Add(Mover* mover);
// Every link that holds the mover becomes free.
void Remove(Mover* mover);
} // namespace MoverBodyLinks

// The body's user object as a mover link or as a smashable; null when it is the other
// or nothing.
MoverBodyLink* GetBodyMoverLink(const RigidBody* body);
SmashableUserData* GetBodySmashable(const RigidBody* body);
// Stores the object in the body's user object (null clears it).
void SetBodyUserObject(RigidBody* body, BodyUserObject* object);
