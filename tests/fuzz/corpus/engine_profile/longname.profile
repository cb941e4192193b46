Version 1.0 { LAYER a\bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 }
