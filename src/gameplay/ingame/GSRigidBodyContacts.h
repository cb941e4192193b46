#pragma once
// The in-game state's contacts of the program's own rigid-body world: which collision
// groups meet (scenery 0 and 2, the movers' bridge bodies 1, the land 7) and the two
// impact callbacks. A bridge body striking scenery of group 2 is to smash the scenery
// when it is a smashable not yet smashed (a SmashEvent, and the smashable's group set
// free); that comes with the smashables' user data, and until then the strike only
// wakes the body. Scenery meeting the land does nothing more than the contact.

class CollisionGroup;
class Physics;

// Enables (0,0), (0,1), (0,2), (0,7), (1,2), (2,2) and (2,7) in both orders, leaves
// (1,1) and (1,7) off, and installs the two callbacks (each in both orders).
void GSSetupRigidBodyContacts(Physics& world);

// The (1,2) callback: see above.
void GSContactCallback(CollisionGroup* group);
// The (2,7) callback: nothing.
void GSLandContactCallback(CollisionGroup* group);
