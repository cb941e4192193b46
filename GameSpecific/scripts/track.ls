; The demo level's script: its land blocks and the movers the game keeps ready.
;
; Land block physics archives are "<name>p.arc" and their land scripts "<name>ls";
; block 0 has its sounds in "blk00.hdr", block 1 none.
LANDBLOCK-PHYSICS-NAME-POSTFIX BLANK
LANDBLOCK 0 blk00
LANDBLOCK 1 blk01
NOSOUND-LANDBLOCK 1

; Block 0 carries an extra with animators, which its land script fills.
LANDBLOCKEXTRA 0 0
{
    LANDBLOCKEXTRA
    {
        ANIMATOR { }
    }
}

; The breakable scenery of the land blocks: a body's stored type names its kind (block
; 0's two signs are of type 7).
SMASHABLE_DATA
{
    fence 5 { SOUND wood }
    crate 6 { SOUND collision }
    SIGN 7 { SOUND collision }
}

; Movers of the third culling index never meet the land and scenery (index 0).
MCDCULL 2 0

; Three crates wait disabled for the gameplay to take them; each carries a bridge box of
; its size, which pushes the land blocks' loose scenery.
ADD-DISABLED-MOVERS 3
MOVER
{
    MOVER-TYPE GENERIC
    {
        MOVER
        {
            NAME CRATE
            DYNAMICS
            MASS 20
            PHYSICS-MODEL CRATE_PHY.ARC CRATE
            MATERIAL 1
            FRICTION 0.5
            APOINT 600
            BRIDGE_PHYSICS 1 1 1 0 0 0
        }
    }
}

; The regional traffic of the demo: near the town a crate, further out a ball. The
; gameplay's regional manager "TRAFFIC" reads it (without one it is skipped).
GROUP-DATA TRAFFIC
{
    GROUP { NAME NEAR SPAWN-LIMIT 4 VEHICLES 1 { 1 1 } }
    GROUP { NAME FAR SPAWN-LIMIT 2 VEHICLES 1 { 2 1 } }
    ENTRY 1 { CRATE.MVR NO-SOUND USE-ARC-ID }
    ENTRY 2 { BALL.MVR NO-SOUND USE-ARC-ID }
}
