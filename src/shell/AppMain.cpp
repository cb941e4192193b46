#include "shell/AppMain.h"

int GravonneMain(int, char**) { return 0; }
