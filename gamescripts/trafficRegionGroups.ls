; The traffic's region groups of the demo level, read by the in-game traffic manager
; "TRAFFIC_MANAGER": near the start (region kind 4 id 0) and beyond the junction (id 1)
; the demo's traffic car, four of it; the route tracker places them on the roads around
; the player.
GROUP-DATA TRAFFIC_MANAGER
{
    GROUP { NAME NEAR SPAWN-LIMIT 4 VEHICLES 1 { 1 4 } }
    GROUP { NAME FAR SPAWN-LIMIT 4 VEHICLES 1 { 1 4 } }
    ENTRY 1 { DEMOTRAFFIC.veh NO-SOUND NO-PHYSICS USE-ARC-ID }
}
