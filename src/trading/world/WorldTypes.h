#pragma once
// The descriptors of the trading world's record types. They are built together, in the
// order of one explicit list, the first time any of them is asked for (at the latest
// when the first world text is read), and live until the program ends.

#include "trading/world/ReflectedRecord.h"

struct WorldTypes {
    WorldTypes();
    WorldTypes(const WorldTypes&) = delete;
    WorldTypes& operator=(const WorldTypes&) = delete;

    TypeDesc fluctuator;
    TypeDesc producer;
    TypeDesc storeItem;
    TypeDesc cargoItem;
    TypeDesc location;
    TypeDesc trader;
    TypeDesc resourceDef;
    TypeDesc stdUpgrade;
    TypeDesc containerDef;
    TypeDesc truckDesign;
    TypeDesc truckDef;
    TypeDesc startingStatus;
    TypeDesc juror;
    TypeDesc barMan;
    TypeDesc missionDef;
    TypeDesc deliveryBonus;
    TypeDesc smashableBonus;
    TypeDesc gallerySubItem;
    TypeDesc galleryItem;
    TypeDesc galleryMap;
    TypeDesc tip;
    TypeDesc tipControl;
    TypeDesc gameWorld;
    // Records read from no text: their descriptors have no members.
    TypeDesc cargoHold;
    TypeDesc trailerHold;
    TypeDesc cabHold;
    TypeDesc careerState;
};

const WorldTypes& GetWorldTypes();
// Sets the shared last index of every array member back to 0, as at program start
// (for tests that depend on it).
void ResetWorldArrayIndices();
