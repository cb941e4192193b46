#pragma once
// Runs the program as the framework of the original platform does: the application
// object's InitInstance, then Run (or ExitInstance at once when InitInstance fails).
int GravonneMain(int argc, char** argv);

// The same once the working folder and the installer's values are set: builds the
// program's long-lived objects, runs the application object, and tears them down.
int RunApplication(int argc, char** argv);
