; The demo cut-scene yard's land script: nothing is added to land block 0.
