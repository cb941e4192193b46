#pragma once
// Runs the program as the framework of the original platform does: the application
// object's InitInstance, then Run (or ExitInstance at once when InitInstance fails).
int GravonneMain(int argc, char** argv);
