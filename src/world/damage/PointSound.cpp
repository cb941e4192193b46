// The point sounds of the land's user data: construction, the POINTSOUND scope and the
// per-step play. The block sound list is in BlockSounds.cpp.

#include "world/damage/PointSound.h"

#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "sound/SampleArchive.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"

#include <cstring>
#include <new>

PointSound::PointSound() { Enable(); }

PointSound::~PointSound() {
    for (int32_t i = 0; i < m_Count && i < MAX_SAMPLES; ++i) m_Samples[i].ClearSample();
    for (Sound3d& s : m_Samples) s.Release();
}

UserData* PointSound::Create(const uint8_t* record, int32_t size, void* storage, int32_t storageSize) {
    const bool inPlace = storage && storageSize >= static_cast<int32_t>(sizeof(PointSound));
    PointSound* sound = inPlace ? new (storage) PointSound : new (std::nothrow) PointSound;
    // A record that cannot be read leaves no object behind: one built in the caller's storage is
    // only destroyed, since that memory is not ours to free, while an allocated one is deleted.
    if (sound && !sound->ReadRecord(record, size)) {
        if (inPlace) {
            sound->~PointSound();
        } else {
            delete sound;
        }
        return nullptr;
    }
    return sound;
}

float PointSound::GetRadius() const {
    float r;
    memcpy(&r, &m_Word, sizeof(r));
    // Only a NaN differs from itself. It becomes radius 0, which Update's strict comparison never
    // lets through, so such a sound stays silent.
    return r == r ? r : 0.0f;
}

void PointSound::Reset() {
    m_Started = 0;
    m_Current = 0;
    Enable();
}

void PointSound::ReadScope(ScriptReader& reader, SampleArchive* samples) {
    // Everything the scope can set goes back to its default first, so a word left out of the
    // script does not keep a value from an earlier scope.
    m_Count = 0;
    m_Looping = 0;
    m_MinTime = 0.0f;
    m_MaxTime = 0.0f;
    m_Volume = 100;
    m_Doppler = 1;
    if (!reader.ExpectToken("{")) reader.Error("expected {");
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            reader.Error(", EOF encoumtered in POINTSOUND scope");
            return;
        }
        if (reader.TokenIs("}")) return;
        if (reader.TokenIs("SOUNDS")) {
            const int32_t n = reader.ReadInt();
            if (n > MAX_SAMPLES) {
                DebugPrint("WARNING: POINTSOUND: SOUNDS %d; a point sound has room for %d, the rest are skipped\n", n,
                           MAX_SAMPLES);
            }
            const int32_t kept = n < 0 ? 0 : (n > MAX_SAMPLES ? MAX_SAMPLES : n);
            m_Count = static_cast<int8_t>(kept);
            // Runs over the written count, not the kept one, so that surplus names are consumed
            // here and not taken for scope words. With SOUNDS 6, four names can bind and two are
            // read past; the limit of 64 bounds a wild count.
            for (int32_t i = 0; i < n && i < 64; ++i) {
                reader.NextToken();
                if (!reader.HasToken()) break;
                // The global land sample archive is not set up: such a sample stays unbound.
                const bool global = reader.TokenIs("GLOBAL");
                if (global) reader.NextToken();
                if (i >= kept || global || samples == nullptr) continue;
                m_Samples[i].SetSample(samples, reader.GetToken(), false);
                // The first bound sample that loops becomes the current one and switches the whole
                // point sound to looping; later looping samples do not replace it.
                if (!m_Looping && m_Samples[i].GetSample() && m_Samples[i].IsLooping()) {
                    m_Current = static_cast<int8_t>(i);
                    m_Looping = 1;
                }
            }
        } else if (reader.TokenIs("MINTIME")) {
            m_MinTime = reader.ReadFloat();
        } else if (reader.TokenIs("MAXTIME")) {
            m_MaxTime = reader.ReadFloat();
        } else if (reader.TokenIs("VOLUME")) {
            m_Volume = reader.ReadInt();
        } else if (reader.TokenIs("NODOPPLER")) {
            m_Doppler = 0;
        } else if (reader.TokenIs("LOOPING")) {
            m_Looping = 1;
        } else {
            reader.Error("unrecognised word in POINTSOUND scope");
        }
    }
}

void PointSound::ReadScript(ScriptReader& reader) {
    const int32_t type = reader.ReadInt();
    const int32_t index = reader.ReadInt();
    LandBlock* block = g_LoadingLandBlock;
    UserData* found = block ? block->FindActionPoint(type, index, false, -1) : nullptr;
    if (found == nullptr) DebugPrint("WARNING no pointsound numbered %d\n", index);
    PointSound* target = found ? ObjectCast<PointSound>(found) : nullptr;
    if (target) {
        target->ReadScope(reader, block->m_SoundArchive);
        return;
    }
    // Read and thrown away.
    PointSound scratch;
    // The scope is consumed even without a target, so that the script's next command is read from
    // after the closing brace.
    scratch.ReadScope(reader, nullptr);
}

void PointSound::Sound(Sound3d& sample) {
    if (!sample.AcquireSlot()) return;
    if (!m_Doppler) sample.SetDopplerFactor(0.0f);
    sample.SetPosition(GetPosition());
    // The script's volume is a percentage: 50 gives 8000. The product is taken in 64 bits so that
    // a large value cannot overflow before the division.
    sample.SetVolume(static_cast<int32_t>(static_cast<int64_t>(m_Volume) * FULL_VOLUME / 100));
    sample.Play();
}

void PointSound::DrawTimer() { m_Timer = m_MinTime + RandNum::RandUnit(0) * (m_MaxTime - m_MinTime); }

void PointSound::Update() {
    if (m_Count <= 0) return;
    const float radius = GetRadius();
    // Squared distances avoid a root. Leaving the radius clears m_Started, so coming back draws a
    // fresh wait instead of resuming the old one.
    if (!(Land::DistanceSqToFocus(GetPosition()) < radius * radius)) {
        m_Started = 0;
        return;
    }
    if (m_Looping) {
        Sound(m_Samples[m_Current >= 0 && m_Current < MAX_SAMPLES ? m_Current : 0]);
        m_Started = 1;
        return;
    }
    // The first step inside the radius only draws a wait, so a random sound does not go off at the
    // moment of entry.
    if (!m_Started) {
        m_Started = 1;
        DrawTimer();
        return;
    }
    m_Timer -= g_StepTime;
    if (m_Timer > 0.0f) return;
    m_Chosen = static_cast<int8_t>(RandNum::Rand(m_Count));
    Sound(m_Samples[m_Chosen]);
    DrawTimer();
}
