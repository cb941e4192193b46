; The level's tyre models: the demo vehicles bring theirs in their own tyre file
; ("demotyres.tyr"), so the level adds none.
