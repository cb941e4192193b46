; The demo level's ground materials: the land polygons' material bytes name them.
; Their samples come from the materials sample archive ("materials").
NUM-MATERIALS 4
MATERIAL 0
{
    NAME TARMAC
    FRICTION 1.0
    RESTITUTION 0.2
    SKID-SAMPLE skid
    CONTACT-SAMPLE contact
    COLLISION-SAMPLE collision
    SKID-THRESHOLD 40
    DUSTCOLOUR 120 120 120 80
}
MATERIAL 1
{
    NAME GRASS
    FRICTION 0.7
    RESTITUTION 0.1
    ROLLING-RESISTANCE 1.4
    CONTACT-SAMPLE contact
    COLLISION-SAMPLE collision
    DUSTCOLOUR 90 140 60 120
}
; The ramp up to block 1's ledge.
MATERIAL 2
{
    NAME CONCRETE
    FRICTION 0.9
    RESTITUTION 0.2
    SKID-SAMPLE skid
    COLLISION-SAMPLE rock
}
; A frozen puddle in block 0: things slide far on it.
MATERIAL 3
{
    NAME ICE
    FRICTION 0.2
    RESTITUTION 0.1
    SKID-SAMPLE skid
    CONTACT-SAMPLE scrape
    REFLECTIVE
}

; Unless a pair has its own, things that meet scrape and knock; on the road a hit rings.
MATERIAL-INTERACTION
{
    DEFAULT
    CONTACT-SAMPLE scrape
    COLLISION-SAMPLE collision
}
MATERIAL-INTERACTION
{
    MAT1-ID 0
    CREATE-ALL
    CONTACT-SAMPLE contact
    COLLISION-SAMPLE metal
}
