// The program: everything happens in the application object of the shell.
#include "shell/AppMain.h"

int main(int argc, char** argv) { return GravonneMain(argc, argv); }
