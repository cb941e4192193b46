; The demo level's script: its land blocks and the movers the game keeps ready.
;
; Land block physics archives are "<name>p.arc" and their land scripts "<name>ls";
; block 0 has its sounds in "blk00.hdr", the others none.
LANDBLOCK-PHYSICS-NAME-POSTFIX BLANK
LANDBLOCK 0 blk00
LANDBLOCK 1 blk01
NOSOUND-LANDBLOCK 1
; The town stores' shops (forced in by the store while it is open), without sounds.
LANDBLOCK 42 blk42
LANDBLOCK 44 blk44
LANDBLOCK 46 blk46
LANDBLOCK 48 blk48
NOSOUND-LANDBLOCK 42
NOSOUND-LANDBLOCK 44
NOSOUND-LANDBLOCK 46
NOSOUND-LANDBLOCK 48
; The town bars (forced in by the bar while it is open), without sounds.
LANDBLOCK 43 blk43
LANDBLOCK 45 blk45
LANDBLOCK 47 blk47
LANDBLOCK 49 blk49
NOSOUND-LANDBLOCK 43
NOSOUND-LANDBLOCK 45
NOSOUND-LANDBLOCK 47
NOSOUND-LANDBLOCK 49
; The opening story's yard and road end (forced in while its cut-scene plays), without
; sounds.
LANDBLOCK 54 blk54
LANDBLOCK 31 blk31
NOSOUND-LANDBLOCK 54
NOSOUND-LANDBLOCK 31

; Block 0 carries an extra with animators, which its land script fills, and the game's
; part: the parked truck shown at the town ("PARKTRUCK"), a crate by the road that
; vanishes for good once the player's truck passes the focus gate (trigger 101, index 7),
; and the quad-damage pickup ("QUADPICKUP") that stands on the land's point 704.
LANDBLOCKEXTRA 0 0
{
    LANDBLOCKEXTRA
    {
        ANIMATOR { }
    }
    GSLANDBLOCKEXTRA
    {
        HST { 1 HIDDENCRATE 101 7 }
        PARK_INST { PARKTRUCK }
        QUADDAMAGE { QUADPICKUP }
    }
}

; Block 1 has a variant (swap 0, its archives "blk01S0..."), which the swap triggers of
; group 0 choose.
BLOCKSWAPS
{
    NUMBER 1
    BLOCK 1 1 0 10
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

; The HUD's mini-map: the opening mission's map archive, its name and scale (not read)
; and the warm tint laid over the map's round mask.
MAPFILE miss0map.arc DEMO 1.0 230 220 190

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

; The sky: "demosky.arc" with its model, its instance "e_demosky", its clouds and its
; gradient material; it lights the scene by day, the sun 50 degrees up shining down
; (an elevation of -50: the light's direction points from the sun into the scene).
SKY demosky
{
    SKY-INSTANCE demosky
    CLOUD-INSTANCE CLOUDS_demosky
    ROTATE0 0
    FOG0 112 168 220 255
    SUNANGLE -50 30
    AMBIENT-COLOUR 120 120 130
    LIGHT-COLOUR 230 225 210
    USER-COLOUR 0 0 0
    USER2-COLOUR 0 0 0
    SHADOW-DIR 50 30
    SHADOW-INTENSITY 0.5
    TIME 0
}

; The level's animations: the figure's archive, for the graphs that share it.
ANIMATION
{
    MAXARCS 1
    ARC DEMOFIGURE
}

; A walker waits disabled for the gameplay: the demo figure as a character that follows
; the roads (path type 200), with its feet on the land, a move network that turns from
; standing to looking while its action is held (the look's turn played once, then its
; end held) and back when it is let go, and one emotion ("hello") on its head; its wave
; (node 4) is for the cut-scenes that cast it. Its animations come from the level's
; animation archive.
ADD-DISABLED-MOVERS 1
MOVER
{
    MOVER-TYPE CHARACTER
    {
        MOVER
        {
            NAME WALKER
            ARCHIVE DEMOFIGURE
            SCENE FIGURE
        }
        PATH-MOVER
        {
            PATH-TYPE 200
            TURN-STEP 0.1
        }
        CHARACTER
        {
            DIMENSIONS 1 1.8 0.6
            LEFTFOOT LFOOT
            RIGHTFOOT RFOOT
            ANIMATOR-SHARED
            {
                NUMANIMNODES 4
                SHAREDARCHIVE
                SINGLEANIMNODE 1 FIGIDLE 0
                SINGLEANIMNODE 2 FIGLOOK 0
                SINGLEANIMNODE 3 FIGLOOKHOLD 0
                SINGLEANIMNODE 4 FIGWAVE 0
            }
            MOVEMAN
            {
                NUMMOVENODES 2
                NUMACTIONS 1
                NUMMOVELINKS 2
                SINANIMMOVENODE 1 stand 1
                SINANIMMOVENODE 2 look 3
                ANIMNODELINK 1 2 0 NC_POS 2 1
                BASICLINK 2 1 0 NC_ZERO
            }
            EMOTIONS HEAD
            {
                1
                hello 3 0 1 1 2 2 2
            }
        }
    }
}

; The level's vehicle definitions: no vehicle here, only the upgrades the trading post
; could offer (they are kept with the level and released with it; nothing fits them to a
; vehicle yet), a suspension modifier whose two grip entries add up, and the engine's
; first initial value.
VEHICLE
{
    UPGRADE ENGINE
    {
        NAME 101  COST 2500  MASS 15  C-O-G 0.4  LOCATION FRONT  CATEGORY 1
        ATTRIBUTES { 0.1 0.2 0 0 0 0 }
        RPM-TORQUE-SCALE 1000 1.05  RPM-TORQUE-SCALE 4000 1.1  RPM-TORQUE-SCALE 6500 1.08
    }
    UPGRADE TYRE
    {
        NAME 102  COST 900  MASS 4  CATEGORY 2  ATTRIBUTES { 0 0 0.1 0.2 0 0 }
        SCALE-LONGITUDINAL 1.1  SCALE-LATERAL 1.15  ALLOY-SIZE 17
    }
    UPGRADE BRAKES
    {
        NAME 103  COST 700  MASS 3  LOCATION REAR  CATEGORY 3  ATTRIBUTES { 0 0 0 0 0 0.3 }
        BRAKE-STRENGTH 1.2
    }
    MODIFIER SUSPENSION
    {
        NAME 104  COST 1200  CATEGORY 4  SPRING-SCALE 1.2  DAMPING-SCALE 1.1
        CUSTOM-MODIFIER 0 { GRIP 0.05 0.15  GRIP 0.1 0.2  STABILITY 0 0.1 }
    }
    UPGRADE-INIT ENGINE 0 1.0 1 0 0 0
}

; Block 2 carries the transporter deck (an extra of kind 1), with its sounds in
; "blk02.hdr".
LANDBLOCK 2 blk02
LANDBLOCKEXTRA 1 2
{
    LANDBLOCKEXTRA
    {
    }
}

; The traffic's paints: each traffic car takes one of them, at random, when it comes on
; the road (red, green and blue adjustments of the body's grey, -255..255, then its
; brightness and contrast in percent).
TRAFFIC-COLOURS
{
    TRAFFIC-COLOUR  255 -170 -170 100 100   ; red
    TRAFFIC-COLOUR -170  -40  255 100 100   ; blue
    TRAFFIC-COLOUR  255  235 -200 100 100   ; yellow
    TRAFFIC-COLOUR -130  120 -120 100 100   ; green
    TRAFFIC-COLOUR  200  200  200 100 100   ; white
    TRAFFIC-COLOUR  -40  -40  -30 100 100   ; grey
    TRAFFIC-COLOUR -150 -150 -140 100 100   ; black
    TRAFFIC-COLOUR  255   60 -200 100 100   ; orange
}
