; The effects of the loose scenery's materials (the program's own rigid-body world).
PHYSICS-MATERIAL 0
{
    NAME WOOD
}
