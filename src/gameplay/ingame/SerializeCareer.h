#pragma once
// The content of a save game: the player's profile (with the trading world and the
// career), then the audio settings in force with the controller configuration, then the
// speed cameras' items (a save that ends before them loads without them).

// Saves or loads the content through the GFS run that the caller has prepared (the
// direction is the run's). False when no run is active, the profile or the settings
// fail, the run was ended by an error, or a load did not consume exactly the data
// length of the header; the caller then refuses the file. A load applies the volumes
// and the controller bindings only once the whole content has been read.
bool SerializeCareer();
