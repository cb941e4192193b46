#include "actors/GSPlayerTruck.h"
