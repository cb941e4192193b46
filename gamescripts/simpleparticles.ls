; The in-game particle manager's script: the particle archive and the pooled effects
; that the game spawns by name. "spark" bursts where a vehicle scrapes a sparking
; surface, "crashdust" puffs where a vehicle hits a static object, "splinter" flies
; where the player smashes scenery of the wood material (its bit particle in
; "physicsmaterials.ls"). The spark streaks,
; their trails, the crash bits and the glass are added straight to their particle
; systems; the archive names their emitter nodes, which the game looks up for the
; systems alone.
NUMDEFS 3
ARCNAME PartArc.Arc
MAXVEHICLES 8
DEFINITION spark
{
 NUMINSTANCES 8
 LIFETIME 0.6
 REUSABLE 1
 INSTANCENAME spark
}
DEFINITION crashdust
{
 NUMINSTANCES 6
 LIFETIME 0.4
 REUSABLE 1
 INSTANCENAME crashdust
}
DEFINITION splinter
{
 NUMINSTANCES 4
 LIFETIME 1.5
 REUSABLE 1
 INSTANCENAME splinter
}
