/*
 * Brings the named map archive into memory and lets it go again through calls that are repeated
 * until they return true. Load first clears out an archive of another name, then requests the
 * wanted one and watches its state; Release does the clearing alone. Both share the remembered
 * name, which outlives the archive handle so that they can tell when the old archive has left the
 * archive list.
 */
#include "gameplay/map/MapArchiveLink.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"

#include <cstdio>
#include <cstring>

namespace {

bool SameName(const char* a, const char* b) {
    char na[Archive::NAME_LENGTH], nb[Archive::NAME_LENGTH];
    NormaliseArchiveName(a, na);
    NormaliseArchiveName(b, nb);
    return StrEqualNoCase(na, nb);
}

} // namespace

// True ends the polling but does not promise an archive: an empty name, a missing file and a
// failed load return it too, so ask GetArchive for the result.
bool MapArchiveLink::Load(const char* name, T_ARCBANK* bank) {
    if (!name || !name[0]) return true;
    if (m_Name[0] && !SameName(m_Name, name)) {
        if (m_Archive) {
            ReleaseArchive(&m_Archive);
            return false;
        }
        // The old name is given up only once it is no longer listed; until then the new archive is
        // not requested.
        if (IsArchiveListed(m_Name)) return false;
        m_Name[0] = '\0';
    }
    if (m_Name[0] == '\0') {
        std::snprintf(m_Name, sizeof m_Name, "%s", name);
        m_Failed = false;
    }
    // A failure is remembered with the name, so later polls for it neither retry nor log again.
    if (m_Failed) return true;
    if (!m_Archive) {
        if (GetArchiveFileSize(m_Name) <= 0) {
            DebugPrint("ERROR: the map archive %s is missing; the map stays empty\n", m_Name);
            m_Failed = true;
            return true;
        }
        m_Archive = bank ? bank->StreamArchive(m_Name, T_ARCBANK::SlotsForArchive(m_Name, bank, false), -1, 0)
                         : StreamArchive(m_Name, -1);
        if (!m_Archive) return false; // no room yet: asked again on the next call
    }
    if (m_Archive->GetState() == ARCHIVE_FAILED) {
        DebugPrint("ERROR: the map archive %s did not load; the map stays empty\n", m_Name);
        ReleaseArchive(&m_Archive);
        m_Failed = true;
        return true;
    }
    return m_Archive->IsLoaded();
}

bool MapArchiveLink::Release() {
    if (m_Archive) {
        ReleaseArchive(&m_Archive);
        return false;
    }
    if (m_Name[0] && IsArchiveListed(m_Name)) return false;
    m_Name[0] = '\0';
    m_Failed = false;
    return true;
}

Archive* MapArchiveLink::GetArchive() const { return m_Archive && m_Archive->IsLoaded() ? m_Archive : nullptr; }

void MapArchiveLink::SetColour(uint8_t r, uint8_t g, uint8_t b) {
    m_Colour[0] = r;
    m_Colour[1] = g;
    m_Colour[2] = b;
}

void MapArchiveLink::GetColour(uint8_t* r, uint8_t* g, uint8_t* b) const {
    *r = m_Colour[0];
    *g = m_Colour[1];
    *b = m_Colour[2];
}

MapArchiveLink& GetMapArchiveLink() {
    static MapArchiveLink link;
    return link;
}
