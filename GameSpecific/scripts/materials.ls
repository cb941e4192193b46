; The demo level's ground materials: the land polygons' material bytes name them.
NUM-MATERIALS 2
MATERIAL 0
{
    NAME TARMAC
    FRICTION 1.0
    RESTITUTION 0.2
}
MATERIAL 1
{
    NAME GRASS
    FRICTION 0.7
    RESTITUTION 0.1
}
