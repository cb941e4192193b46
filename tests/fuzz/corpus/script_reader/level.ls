#define SPEED 5
MOVER { POS 1.0 -2 SPEED ; comment
  NAME "a b" }
