#pragma once
// The in-game state's contacts of the program's own rigid-body world: which collision
// groups meet (scenery 0 and 2, the movers' bridge bodies 1, the land 7) and the two
// impact callbacks. A bridge body striking scenery of group 2 smashes the scenery when
// it is a smashable not yet smashed: a SmashEvent is posted and the smashable's group is
// set free. Scenery meeting the land does nothing more than the contact.

class CollisionGroup;
class Physics;

// Enables (0,0), (0,1), (0,2), (0,7), (1,2), (2,2) and (2,7) in both orders, leaves
// (1,1) and (1,7) off, and installs the two callbacks (each in both orders).
void GSSetupRigidBodyContacts(Physics& world);

// The (1,2) callback. Of the group's two bodies, the first that carries a smashable not
// yet smashed and is not fixed is the struck one (A is tried before B); the other is the
// striker, which must not be fixed either. When the group's fastest closing contact
// closes (its closing speed, the negated normal speed of the struck body's point against
// the striker's, is above 0) a SmashEvent is posted with:
//   subject   the striker's mover (through its mover link; null without one),
//   smashable the struck body's SmashableUserData,
//   impact    the closing speed squared (both impact fields),
//   position  the contact point, velocity the striker's velocity at that point,
//   extra     the contact normal, pointing from the striker into the struck body,
//   codes     the collision groups of the struck body and of the striker.
// Once posted, the smashable is smashed (its bodies woken, its break sound played).
// Without the event arena, or when the post is refused, nothing is smashed.
void GSContactCallback(CollisionGroup* group);
// The (2,7) callback: nothing.
void GSLandContactCallback(CollisionGroup* group);
