// The input adapter's row of the global objects list (its platform header and the
// sound's cannot be included together).
#include "input/DirectInputAdapter.h"

void DestroyDirectInputAdapter() { DirectInputAdapter::DestroyInstance(); }
