; The effects of the loose scenery's materials (the program's own rigid-body world).
PHYSICS-MATERIAL 0
{
    NAME WOOD
    SIMPLE_BITPARTICLE splinter 8 0.05
    GROUND_COLL_SOUND wood
}
PHYSICS-MATERIAL 5
{
    NAME FENCE
    GROUND_COLL_SOUND wood
    MOVER_COLL_SOUND wood
}
