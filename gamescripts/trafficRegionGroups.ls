; The traffic's region groups of the demo level, read by the in-game traffic manager
; "TRAFFIC_MANAGER": group 0 (near the start, region kind 4 id 0) a crate, group 1 (beyond
; the junction) a ball, from the families of "CRATE.MVR" and "BALL.MVR".
GROUP-DATA TRAFFIC_MANAGER
{
    GROUP { NAME NEAR SPAWN-LIMIT 1 VEHICLES 1 { 1 1 } }
    GROUP { NAME FAR SPAWN-LIMIT 1 VEHICLES 1 { 2 1 } }
    ENTRY 1 { CRATE.MVR NO-SOUND USE-ARC-ID }
    ENTRY 2 { BALL.MVR NO-SOUND USE-ARC-ID }
}
