#pragma once
// A sky archive's model as manifest lines: a dome shaded from the ground's far colour
// through the haze at the horizon to the zenith's blue, a ring of distant hills (two ridges,
// the farther paler in the haze) standing on the horizon, the sun's glow where the scenery's
// sun stands, and a layer of clouds: the model NAME and its instance "e_NAME" (dome, hills
// and sun), the cloud instance "CLOUDS_NAME", and the gradient material "grad".

#include "Scenery.h"
#include "Terrain.h"

#include <string>

namespace landscape {

// False (with the reason) when the scenery has no sky of that name.
bool SkyLines(const Scenery& scenery, const std::string& name, Generated* out, std::string* error);

} // namespace landscape
