#pragma once
// The program's long-lived objects in one explicit list: the application object, the
// holders of the global singletons, the root of the state tree and the other objects
// that live from before the application starts up to after it has exited. The list is
// built in its order before CGVX::InitInstance runs and torn down in reverse after
// CGVX::ExitInstance has returned, whatever happened in between (a start-up that fails
// at its first check still runs every exit function). Keeping the order in one list
// rather than in static initialisation across files makes it the same in every build.
//
// Rows are grouped by kind; a group's number gives its place, and a new row goes in at
// its group's place.

class CGVX;

struct GlobalObjectRow {
    int group;
    const char* name;
    // Builds the object; null when there is nothing to build (an empty singleton
    // holder, or an object that needs no construction of its own).
    void (*build)();
    // The exit function; null when the object needs none.
    void (*destroy)();
};

namespace GlobalObjects {
// Builds every row in order; a second call before Destroy does nothing.
void Build();
// Runs the exit function of every built row, the last built first.
void Destroy();
bool IsBuilt();
const GlobalObjectRow* Rows(int* count);

// Test hook: told of each row as it is built (true) and as its exit function runs
// (false). Null removes it.
using Trace = void (*)(const GlobalObjectRow& row, bool building);
void SetTraceForTest(Trace trace);
} // namespace GlobalObjects

// The one application object; exists while the list is built.
CGVX* GetTheApp();
