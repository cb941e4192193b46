; The demo cut-scene yard's land script, run in land block 0's context: it adds an
; animator to the block's list, the gate's swing over the gate's own subtree (INSTANCE
; number 2: the list's third entry, after the block's own two), whose animation comes
; from the cut-scene's land-block archive. The cut-scene starts it and, when it ends,
; takes it away again.
SUPERANIMATOR
{
    INSTANCE GATE 2
    ANIMATOR { NUMANIMNODES 1 SINGLEANIMNODE 0 GATESWING 0 }
}
