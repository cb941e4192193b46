Version 1.2 { SAMPLE a 1 2 3 3 SAMPLE b 1 }
