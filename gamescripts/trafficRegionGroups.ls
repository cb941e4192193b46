; The traffic's region groups of the demo level, read by the in-game traffic manager
; "TRAFFIC_MANAGER": near the start (region kind 4 id 0) the road is the player's alone;
; beyond the junction (id 1) the demo's traffic car, four of it, and the power-up truck
; (mover 155, which the drop stretch's encounter finds on the road there), which the
; route tracker places on the roads around the player.
GROUP-DATA TRAFFIC_MANAGER
{
    GROUP { NAME NEAR SPAWN-LIMIT 0 VEHICLES 0 { } }
    GROUP { NAME FAR SPAWN-LIMIT 5 VEHICLES 2 { 1 4 2 1 } }
    ENTRY 1 { DEMOTRAFFIC.veh NO-SOUND NO-PHYSICS USE-ARC-ID }
    ENTRY 2 { POWERUPTRUCK.veh NO-SOUND NO-PHYSICS USE-ARC-ID }
}
