// The trading world's texts: the names and descriptions its records show, from the
// localised text tables (section 0; a missing id reads "undefined").
#include "core/Text.h"
#include "trading/world/CargoHold.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

namespace {

// Texts of the store's upgrade list.
constexpr int32_t TEXT_UPGRADE_DESCRIPTION = 282;
constexpr int32_t TEXT_TRAILER_WITH_CARGO = 183;
constexpr int32_t TEXT_TRAILER_EMPTY = 184;
constexpr int32_t TEXT_DESIGN_DESCRIPTION = 262;

// The records keep signed ids and the text tables take unsigned ones, so -1 asks for id
// 4294967295.
const lstring& Text(int32_t id) {
    return text::Get(static_cast<uint32_t>(id));
}

} // namespace

const lstring& Location::GetNameText() const {
    // A short id of -1 means the location has no short name, and the full name is shown instead.
    return Text(m_ShortId == -1 ? m_NameId : m_ShortId);
}

const lstring& MissionDef::GetNameText() const {
    return Text(m_NameId);
}

const lstring& MissionDef::GetDescText() const {
    return Text(m_DescId);
}

const lstring& Juror::GetPaidText() const {
    return Text(m_paidString);
}

void StdUpgrade::FormatDescription(lstring* out, const Trader* /*trader*/) const {
    lstring::Format(out, Text(TEXT_UPGRADE_DESCRIPTION), Text(m_NameId), Text(m_DescId));
}

void ContainerDef::FormatDescription(lstring* out, const Trader* trader) const {
    const CareerState* career = PlayerProfile::GetCareerState();
    // No career and an empty trailer hold give the same text. The null test must come first, since
    // the hold is reached through the career, here and in the call below.
    if (career == nullptr || career->m_TrailerHold.CountOccupied() == 0) {
        lstring::Format(out, Text(TEXT_TRAILER_EMPTY), Text(m_NameId));
        return;
    }
    // The trader matters only in this branch: the cargo's value is worked out for that trader and
    // follows the container's name in the text.
    lstring::Format(out, Text(TEXT_TRAILER_WITH_CARGO), Text(m_NameId),
                    career->m_TrailerHold.GetCargoValue(trader));
}

void TruckDesign::FormatDescription(lstring* out, const Trader* /*trader*/) const {
    lstring::Format(out, Text(TEXT_DESIGN_DESCRIPTION), Text(m_NameId));
}
