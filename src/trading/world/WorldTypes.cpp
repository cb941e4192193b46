/*
 * Describes the trading world's record classes at run time: each gets a descriptor with its name,
 * its size, in some cases a base, and named members tied to C++ fields. One WorldTypes object
 * holds the descriptors and is built on first use; its constructor fills them through small
 * helpers that pick the value type from the field's type. Records nest by using one descriptor as
 * another's member type, and GameWorld sits at the top of that tree. The GetTypeDesc methods and
 * GetWorldTypes hand out references into the same object, so its users share one set, including
 * the array indices that ResetWorldArrayIndices clears.
 */
#include "trading/world/WorldTypes.h"

#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/MemberDesc.h"

#include <cstddef>
#include <initializer_list>

namespace {

// The word type of a text field of N bytes.
template <size_t N> const CharArray& WordType() {
    // One static object exists for each length N, so text fields of equal size share a type, and
    // the reference stays valid for the members that use it.
    static const CharArray type(static_cast<int32_t>(N));
    return type;
}

// The other value helpers end here. The value type and the field's type are separate parameters
// and the compiler does not compare them, so a direct call must pair them correctly. A TypeDesc
// can also stand as the value type, which is how one record nests in another.
template <class R, class T> void Value(TypeDesc& d, const char* name, const ValueType& type, T R::*field) {
    d.AddMember(new ObjectMember<R, T>(name, type, field));
}
// Accepts int32_t fields and nothing else: a field of another width fails to compile here instead
// of being read with the wrong size.
template <class R> void Int(TypeDesc& d, const char* name, int32_t R::*field) {
    Value(d, name, g_IntType, field);
}
template <class R> void Float(TypeDesc& d, const char* name, float R::*field) {
    Value(d, name, g_FloatType, field);
}
// Flags are uint8_t fields; a bool field would not match this signature.
template <class R> void Flag(TypeDesc& d, const char* name, uint8_t R::*field) {
    Value(d, name, g_FlagType, field);
}
// N is deduced from the field, so changing the array's size in the record changes its word type
// without an edit here.
template <class R, size_t N> void Word(TypeDesc& d, const char* name, char (R::*field)[N]) {
    Value(d, name, WordType<N>(), field);
}
template <class R, class E, size_t N>
void Array(TypeDesc& d, const char* name, const ValueType& element, E (R::*array)[N]) {
    d.AddMember(new ArrayMember<R, E, N>(name, element, array));
}
// For a pointer field. The target descriptor is passed by reference and may still be without
// members at this point, as long as it belongs to the same long-lived WorldTypes.
template <class R, class T> void Ref(TypeDesc& d, const char* name, T* R::*field, const TypeDesc& target) {
    d.AddMember(new RefMember<R, T>(name, field, target));
}

// The five members every standard upgrade, container and truck design reads.
void StdUpgradeMembers(TypeDesc& d) {
    // These pointers have the type of StdUpgrade's fields even when d describes a container or a
    // truck design, which works because both inherit them. A new field shared by the three belongs
    // here, so that none of them misses it.
    Int(d, "m_NameId", &StdUpgrade::m_NameId);
    Int(d, "m_DescId", &StdUpgrade::m_DescId);
    Int(d, "m_CashValue", &StdUpgrade::m_CashValue);
    Int(d, "m_upgIconIndex", &StdUpgrade::m_upgIconIndex);
    Flag(d, "m_Quorbel", &StdUpgrade::m_Quorbel);
}

// The object is built on the first call, whichever function makes it. The constructor must not
// come back here, for example through a GetTypeDesc, because entering a static's initialisation
// again from within itself is undefined; it uses its own members directly.
WorldTypes& Types() {
    static WorldTypes types;
    return types;
}

} // namespace

// The descriptors are constructed before the body runs, so the body may refer to one whose members
// come later: producer points at resourceDef long before resourceDef is filled. C++ initialises
// them in the order the class declares them, whatever the order of this list. The holds and the
// career state receive a name and a size, but no members in the body.
WorldTypes::WorldTypes()
    : fluctuator("Fluctuator", sizeof(Fluctuator)), producer("Producer", sizeof(Producer)),
      storeItem("StoreItem", sizeof(StoreItem)), cargoItem("CargoItem", sizeof(CargoItem)),
      location("Location", sizeof(Location)), trader("Trader", sizeof(Trader)),
      resourceDef("ResourceDef", sizeof(ResourceDef)), stdUpgrade("StdUpgrade", sizeof(StdUpgrade)),
      containerDef("ContainerDef", sizeof(ContainerDef), &stdUpgrade),
      truckDesign("TruckDesign", sizeof(TruckDesign), &stdUpgrade), truckDef("TruckDef", sizeof(TruckDef)),
      startingStatus("StartingStatus", sizeof(StartingStatus)), juror("Juror", sizeof(Juror)),
      barMan("BarMan", sizeof(BarMan)), missionDef("MissionDef", sizeof(MissionDef)),
      deliveryBonus("DeliveryBonus", sizeof(DeliveryBonus)),
      smashableBonus("SmashableBonus", sizeof(SmashableBonus)),
      gallerySubItem("GallerySubItem", sizeof(GallerySubItem)),
      galleryItem("GalleryItem", sizeof(GalleryItem)), galleryMap("GalleryMap", sizeof(GalleryMap)),
      tip("Tip", sizeof(Tip)), tipControl("TipControl", sizeof(TipControl)),
      gameWorld("GameWorld", sizeof(GameWorld)), cargoHold("CargoHold", sizeof(CargoHold)),
      trailerHold("TrailerHold", sizeof(TrailerHold), &cargoHold),
      cabHold("CabHold", sizeof(CabHold), &cargoHold), careerState("CareerState", sizeof(CareerState)) {
    // Members are added in the order of each record's storage.
    Float(fluctuator, "m_CurrValue", &Fluctuator::m_CurrValue);
    // The next value and the change are not listed, although Fluctuator::Serialize saves them:
    // they are running state, not part of the described data.
    Float(fluctuator, "m_MinValue", &Fluctuator::m_MinValue);
    Float(fluctuator, "m_MaxValue", &Fluctuator::m_MaxValue);
    Int(fluctuator, "m_Step", &Fluctuator::m_Step);

    Ref(producer, "m_Definition", &Producer::m_Definition, resourceDef);
    Int(producer, "m_ProductionRate", &Producer::m_ProductionRate);
    // The fluctuator lies inside the producer by value, so its descriptor serves as the member's
    // type. Compare m_Definition above, which is a pointer and needs Ref.
    Value(producer, "m_ProdFluctuator", fluctuator, &Producer::m_ProdFluctuator);

    // The current prices and quantity appear here and in StoreItem::Serialize, so a load replaces
    // them. The previous quantity and the trend exist only on the save's side.
    Int(storeItem, "m_CurrBuyPrice", &StoreItem::m_CurrBuyPrice);
    Int(storeItem, "m_CurrSellPrice", &StoreItem::m_CurrSellPrice);
    Int(storeItem, "m_CurrQuantity", &StoreItem::m_CurrQuantity);
    Value(storeItem, "m_PriceFluctuator", fluctuator, &StoreItem::m_PriceFluctuator);
    Int(storeItem, "m_RestockTime", &StoreItem::m_RestockTime);
    Int(storeItem, "m_MaxQuantity", &StoreItem::m_MaxQuantity);
    Int(storeItem, "m_MinQuantity", &StoreItem::m_MinQuantity);
    Int(storeItem, "m_MaxPrice", &StoreItem::m_MaxPrice);
    Int(storeItem, "m_MinPrice", &StoreItem::m_MinPrice);
    Ref(storeItem, "m_Definition", &StoreItem::m_Definition, resourceDef);
    Flag(storeItem, "m_PlayerCanSell", &StoreItem::m_PlayerCanSell);
    Flag(storeItem, "m_PlayerCanBuy", &StoreItem::m_PlayerCanBuy);

    Ref(cargoItem, "m_Definition", &CargoItem::m_Definition, resourceDef);
    Int(cargoItem, "m_NumUnits", &CargoItem::m_NumUnits);
    Int(cargoItem, "m_BoughtPrice", &CargoItem::m_BoughtPrice);

    Int(location, "m_SatIconX", &Location::m_SatIconX);
    Int(location, "m_SatIconY", &Location::m_SatIconY);
    // The array's length comes from the field, the same array whose size Location::Serialize
    // stores as its count.
    Array(location, "m_Production", producer, &Location::m_Production);
    Int(location, "m_NameId", &Location::m_NameId);
    // A value of -1 here makes Location::GetNameText fall back on m_NameId.
    Int(location, "m_ShortId", &Location::m_ShortId);
    Int(location, "m_APointNumber", &Location::m_APointNumber);
    Word(location, "m_Tag", &Location::m_Tag);
    Int(location, "m_CasinoGame", &Location::m_CasinoGame);
    // The string and the field pointer are independent: renaming the C++ field does not change the
    // name the descriptor knows it by.
    Int(location, "blockID", &Location::blockID);
    Int(location, "m_ParkingTime", &Location::m_ParkingTime);

    Int(trader, "m_NameId", &Trader::m_NameId);
    // A location is shared, so the trader holds a pointer to it, while the stock below lies inside
    // the trader and uses the storeItem descriptor for its entries.
    Ref(trader, "m_CurrLocation", &Trader::m_CurrLocation, location);
    Array(trader, "m_Stock", storeItem, &Trader::m_Stock);
    Flag(trader, "m_IsSubTrader", &Trader::m_IsSubTrader);
    Flag(trader, "enabled", &Trader::enabled);
    // Despite its name this is a text field, here as in Juror and BarMan; Int would not compile
    // for it.
    Word(trader, "numReVisitVersions", &Trader::numReVisitVersions);
    Word(trader, "subTraderTag", &Trader::subTraderTag);

    Int(resourceDef, "m_NameId", &ResourceDef::m_NameId);
    Int(resourceDef, "m_UnitSize", &ResourceDef::m_UnitSize);
    // Refers to containerDef, whose members are added further down. That is allowed because Ref
    // needs the descriptor itself and not its contents.
    Ref(resourceDef, "m_ContainerType", &ResourceDef::m_ContainerType, containerDef);
    Int(resourceDef, "m_IconIndex", &ResourceDef::m_IconIndex);

    StdUpgradeMembers(stdUpgrade);

    // The shared five are added again for the container, besides the base given in the initialiser
    // list, and the container's own members follow them.
    StdUpgradeMembers(containerDef);
    Int(containerDef, "m_Size", &ContainerDef::m_Size);
    Int(containerDef, "m_CompressedSize", &ContainerDef::m_CompressedSize);
    Int(containerDef, "m_NumSlots", &ContainerDef::m_NumSlots);
    Word(containerDef, "containerVehName", &ContainerDef::containerVehName);
    Flag(containerDef, "m_Buyable", &ContainerDef::m_Buyable);

    StdUpgradeMembers(truckDesign);

    // The designs lie inside the truck by value, so each entry is described in full by truckDesign
    // and is not a reference to a shared design.
    Array(truckDef, "m_Designs", truckDesign, &TruckDef::m_Designs);
    Int(truckDef, "m_NameId", &TruckDef::m_NameId);
    Int(truckDef, "m_defaultDesignIndex", &TruckDef::m_defaultDesignIndex);

    Int(startingStatus, "m_Cash", &StartingStatus::m_Cash);
    Int(startingStatus, "m_NameId", &StartingStatus::m_NameId);
    Int(startingStatus, "m_CharacterNameId", &StartingStatus::m_CharacterNameId);
    // Truck, locations and containers are references to records kept elsewhere, so their
    // descriptors serve as targets. The two cargo arrays below belong to the starting status
    // itself.
    Ref(startingStatus, "m_Truck", &StartingStatus::m_Truck, truckDef);
    Ref(startingStatus, "m_Location", &StartingStatus::m_Location, location);
    Ref(startingStatus, "m_IntroDestination", &StartingStatus::m_IntroDestination, location);
    Ref(startingStatus, "m_CabContainer", &StartingStatus::m_CabContainer, containerDef);
    Ref(startingStatus, "m_TrailerType", &StartingStatus::m_TrailerType, containerDef);
    Word(startingStatus, "m_truckVehName", &StartingStatus::m_truckVehName);
    Word(startingStatus, "m_charCSID", &StartingStatus::m_charCSID);
    Word(startingStatus, "m_DialArc", &StartingStatus::m_DialArc);
    Array(startingStatus, "m_TrailerContent", cargoItem, &StartingStatus::m_TrailerContent);
    Array(startingStatus, "m_TruckContent", cargoItem, &StartingStatus::m_TruckContent);

    // Five separate fields numbered 2 to 6, not an array, so each needs its own line and its own
    // name.
    Int(juror, "m_crashCar_Bonus_2", &Juror::m_crashCar_Bonus_2);
    Int(juror, "m_crashCar_Bonus_3", &Juror::m_crashCar_Bonus_3);
    Int(juror, "m_crashCar_Bonus_4", &Juror::m_crashCar_Bonus_4);
    Int(juror, "m_crashCar_Bonus_5", &Juror::m_crashCar_Bonus_5);
    Int(juror, "m_crashCar_Bonus_6", &Juror::m_crashCar_Bonus_6);
    Int(juror, "m_smash_Bonus", &Juror::m_smash_Bonus);
    Int(juror, "m_hobo_Bonus", &Juror::m_hobo_Bonus);
    Int(juror, "m_ufo_Bonus", &Juror::m_ufo_Bonus);
    Int(juror, "m_CopShakeoff_Bonus", &Juror::m_CopShakeoff_Bonus);
    Int(juror, "m_CopDisabled_Bonus", &Juror::m_CopDisabled_Bonus);
    Int(juror, "m_BikerShakeoff_Bonus", &Juror::m_BikerShakeoff_Bonus);
    Int(juror, "m_BikerDisabled_Bonus", &Juror::m_BikerDisabled_Bonus);
    Int(juror, "m_Transporter_Bonus", &Juror::m_Transporter_Bonus);
    Word(juror, "numReVisitVersions", &Juror::numReVisitVersions);
    Ref(juror, "m_currLocation", &Juror::m_currLocation, location);
    // Also saved by Juror::Serialize, so a load replaces the value that was set through this
    // member.
    Int(juror, "m_bribeRemaining", &Juror::m_bribeRemaining);
    // Spelt with a small n, as in BarMan, while the other records have m_NameId. The FindByNameId
    // template reads m_NameId and so would not compile for a table of jurors.
    Int(juror, "m_nameId", &Juror::m_nameId);
    Int(juror, "m_bribeId", &Juror::m_bribeId);
    // The elements are plain integers, so the shared integer type takes the place that a record's
    // descriptor has in the other arrays.
    Array(juror, "m_deliveryBonus", g_IntType, &Juror::m_deliveryBonus);
    Array(juror, "m_lowCasinoBet", g_IntType, &Juror::m_lowCasinoBet);
    Array(juror, "m_highCasinoBet", g_IntType, &Juror::m_highCasinoBet);
    Ref(juror, "m_unlockSubT", &Juror::m_unlockSubT, trader);
    // An integer in spite of its name: it holds a text id, which Juror::GetPaidText looks up.
    Int(juror, "m_paidString", &Juror::m_paidString);
    Int(juror, "m_speedCamValue", &Juror::m_speedCamValue);
    Int(juror, "m_moneyMargin", &Juror::m_moneyMargin);
    Int(juror, "m_normalFine", &Juror::m_normalFine);
    Int(juror, "m_illegalFine", &Juror::m_illegalFine);
    Int(juror, "m_minJourneysBetweenRS", &Juror::m_minJourneysBetweenRS);
    Int(juror, "m_maxJourneysBetweenRS", &Juror::m_maxJourneysBetweenRS);

    Ref(barMan, "currLocation", &BarMan::currLocation, location);
    Word(barMan, "numReVisitVersions", &BarMan::numReVisitVersions);
    // An Int, unlike the text field numReVisitVersions just above; the similar names do not mean
    // the same storage.
    Int(barMan, "numReIntroVersions", &BarMan::numReIntroVersions);
    Int(barMan, "m_nameId", &BarMan::m_nameId);

    Int(missionDef, "m_NameId", &MissionDef::m_NameId);
    Int(missionDef, "m_DescId", &MissionDef::m_DescId);
    Int(missionDef, "m_IGDesc", &MissionDef::m_IGDesc);
    Int(missionDef, "m_TBTModePos", &MissionDef::m_TBTModePos);
    Int(missionDef, "m_MissionNumber", &MissionDef::m_MissionNumber);
    // The juror and the bar man are given as plain name ids, so no pointer is set up for them,
    // unlike the location below, which is a reference.
    Int(missionDef, "m_jurorNameId", &MissionDef::m_jurorNameId);
    Int(missionDef, "m_barManNameId", &MissionDef::m_barManNameId);
    // MissionDef::SerializeStatus does not save this flag, so a load leaves it as it was; only the
    // status and the countdown come from the save.
    Flag(missionDef, "m_Enabled", &MissionDef::m_Enabled);
    Ref(missionDef, "m_location", &MissionDef::m_location, location);
    Int(missionDef, "m_cashReward", &MissionDef::m_cashReward);
    Int(missionDef, "m_bonusTime", &MissionDef::m_bonusTime);
    // One number into the status byte and the countdown byte after it.
    Value(missionDef, "m_status", g_ShortIntType, &MissionDef::m_status);

    Ref(deliveryBonus, "m_Location", &DeliveryBonus::m_Location, location);
    Ref(deliveryBonus, "m_Destination", &DeliveryBonus::m_Destination, location);
    // The times are an array of floats whose length follows the field, so one delivery record
    // carries several of them.
    Array(deliveryBonus, "m_Time", g_FloatType, &DeliveryBonus::m_Time);
    Flag(deliveryBonus, "isRight", &DeliveryBonus::isRight);

    Int(smashableBonus, "m_smashableType", &SmashableBonus::m_smashableType);
    Int(smashableBonus, "m_cashBonus", &SmashableBonus::m_cashBonus);
    Float(smashableBonus, "m_timeBonus", &SmashableBonus::m_timeBonus);

    Int(gallerySubItem, "NameId", &GallerySubItem::NameId);
    Int(gallerySubItem, "LicenceId", &GallerySubItem::LicenceId);
    // Goes through Value directly because none of the short helpers passes g_ByteIntType; Int
    // would accept only an int32_t field.
    Value(gallerySubItem, "Type", g_ByteIntType, &GallerySubItem::Type);
    Word(gallerySubItem, "ThumbName", &GallerySubItem::ThumbName);

    // This flag is also in the save, so a load overrides it. The item's m_New, which
    // GalleryMap::Serialize stores next to it, is not described here.
    Flag(galleryItem, "Unlocked", &GalleryItem::Unlocked);
    Flag(galleryItem, "ExtraArc", &GalleryItem::ExtraArc);
    Int(galleryItem, "UnlockStr", &GalleryItem::UnlockStr);
    Int(galleryItem, "NameId", &GalleryItem::NameId);
    Word(galleryItem, "ThumbsArc", &GalleryItem::ThumbsArc);
    Word(galleryItem, "MainArc", &GalleryItem::MainArc);
    Word(galleryItem, "ImgName", &GalleryItem::ImgName);
    // Third level of nesting: sub-items lie inside an item, and the items inside the gallery map.
    Array(galleryItem, "SubItems", gallerySubItem, &GalleryItem::SubItems);

    Array(galleryMap, "Items", galleryItem, &GalleryMap::Items);

    Int(tip, "TitleId", &Tip::TitleId);
    Int(tip, "TextId", &Tip::TextId);
    // Whether the tip was shown is absent here, since that is progress and TipControl::Serialize
    // handles it.
    Flag(tip, "Conditional", &Tip::Conditional);
    Word(tip, "AudioName", &Tip::AudioName);

    Array(tipControl, "tips", tip, &TipControl::tips);

    // The name differs from the field: the descriptor says TipControl where the class has
    // m_TipControl, and GalleryMap follows the same pattern. Changing the string to match the
    // field would change the name this member is known by.
    Value(gameWorld, "TipControl", tipControl, &GameWorld::m_TipControl);
    Value(gameWorld, "GalleryMap", galleryMap, &GameWorld::m_GalleryMap);
    // These arrays are the tables the finds by name id search and GameWorld::Serialize walks.
    // Their order here has no bearing on the save, which does not use the descriptors.
    Array(gameWorld, "m_Locations", location, &GameWorld::m_Locations);
    Array(gameWorld, "m_DeliveryBonus", deliveryBonus, &GameWorld::m_DeliveryBonus);
    Array(gameWorld, "m_Trucks", truckDef, &GameWorld::m_Trucks);
    Array(gameWorld, "m_Traders", trader, &GameWorld::m_Traders);
    Array(gameWorld, "m_Resources", resourceDef, &GameWorld::m_Resources);
    Array(gameWorld, "m_Containers", containerDef, &GameWorld::m_Containers);
    Array(gameWorld, "m_StdUpgrades", stdUpgrade, &GameWorld::m_StdUpgrades);
    Array(gameWorld, "m_StartingStatus", startingStatus, &GameWorld::m_StartingStatus);
    Array(gameWorld, "m_Jurors", juror, &GameWorld::m_Jurors);
    Array(gameWorld, "m_barMen", barMan, &GameWorld::m_barMen);
    Array(gameWorld, "m_Missions", missionDef, &GameWorld::m_Missions);
    Array(gameWorld, "m_TradeDealBourdries", g_FloatType, &GameWorld::m_TradeDealBourdries);
    Array(gameWorld, "m_smashableBonus", smashableBonus, &GameWorld::m_smashableBonus);
}

// Gives read access to the whole set, and builds it if nothing has asked for a descriptor before.
const WorldTypes& GetWorldTypes() {
    return Types();
}

// Clears the array indices kept in the shared descriptors. The list is written by hand and matches
// the constructor's 27 entries; a descriptor added there must be added here too, or its indices
// carry over from earlier use.
void ResetWorldArrayIndices() {
    const WorldTypes& t = Types();
    for (const TypeDesc* d :
         {&t.fluctuator,    &t.producer,       &t.storeItem,      &t.cargoItem,    &t.location,
          &t.trader,        &t.resourceDef,    &t.stdUpgrade,     &t.containerDef, &t.truckDesign,
          &t.truckDef,      &t.startingStatus, &t.juror,          &t.barMan,       &t.missionDef,
          &t.deliveryBonus, &t.smashableBonus, &t.gallerySubItem, &t.galleryItem,  &t.galleryMap,
          &t.tip,           &t.tipControl,     &t.gameWorld,      &t.cargoHold,    &t.trailerHold,
          &t.cabHold,       &t.careerState}) {
        // Works through a pointer to const: the indices change although the description itself
        // does not.
        d->ResetArrayIndices();
    }
}

// --- Each record class's descriptor ------------------------------------------------------

const TypeDesc& Fluctuator::GetTypeDesc() const {
    // Each GetTypeDesc returns a reference into the one WorldTypes object, so two records of a
    // class share a descriptor and comparing addresses is enough to tell classes apart.
    return Types().fluctuator;
}
const TypeDesc& Producer::GetTypeDesc() const {
    return Types().producer;
}
const TypeDesc& StoreItem::GetTypeDesc() const {
    return Types().storeItem;
}
const TypeDesc& CargoItem::GetTypeDesc() const {
    return Types().cargoItem;
}
const TypeDesc& Location::GetTypeDesc() const {
    return Types().location;
}
const TypeDesc& Trader::GetTypeDesc() const {
    return Types().trader;
}
const TypeDesc& ResourceDef::GetTypeDesc() const {
    return Types().resourceDef;
}
const TypeDesc& StdUpgrade::GetTypeDesc() const {
    return Types().stdUpgrade;
}
// Answers with the container's own descriptor, not the one of its base; stdUpgrade is linked to it
// as the base in the constructor. TruckDesign does the same.
const TypeDesc& ContainerDef::GetTypeDesc() const {
    return Types().containerDef;
}
const TypeDesc& TruckDesign::GetTypeDesc() const {
    return Types().truckDesign;
}
const TypeDesc& TruckDef::GetTypeDesc() const {
    return Types().truckDef;
}
const TypeDesc& StartingStatus::GetTypeDesc() const {
    return Types().startingStatus;
}
const TypeDesc& Juror::GetTypeDesc() const {
    return Types().juror;
}
const TypeDesc& BarMan::GetTypeDesc() const {
    return Types().barMan;
}
const TypeDesc& MissionDef::GetTypeDesc() const {
    return Types().missionDef;
}
const TypeDesc& DeliveryBonus::GetTypeDesc() const {
    return Types().deliveryBonus;
}
const TypeDesc& SmashableBonus::GetTypeDesc() const {
    return Types().smashableBonus;
}
const TypeDesc& GallerySubItem::GetTypeDesc() const {
    return Types().gallerySubItem;
}
const TypeDesc& GalleryItem::GetTypeDesc() const {
    return Types().galleryItem;
}
const TypeDesc& GalleryMap::GetTypeDesc() const {
    return Types().galleryMap;
}
const TypeDesc& Tip::GetTypeDesc() const {
    return Types().tip;
}
const TypeDesc& TipControl::GetTypeDesc() const {
    return Types().tipControl;
}
const TypeDesc& GameWorld::GetTypeDesc() const {
    return Types().gameWorld;
}
const TypeDesc& CargoHold::GetTypeDesc() const {
    return Types().cargoHold;
}
// The trailer and cab holds each have a descriptor of their own, with cargoHold as the base of
// both.
const TypeDesc& TrailerHold::GetTypeDesc() const {
    return Types().trailerHold;
}
const TypeDesc& CabHold::GetTypeDesc() const {
    return Types().cabHold;
}
const TypeDesc& CareerState::GetTypeDesc() const {
    return Types().careerState;
}
