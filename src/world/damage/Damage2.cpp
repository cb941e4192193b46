// The damage model as a whole: its scope, hits, health, the death and uproot steps,
// reset and the copy for a cloned mover. The parts are in Damage2Bit*.cpp, their
// motion and the unfreeze table in Damage2Motion.cpp.

#include "world/damage/Damage2.h"

#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "sound/SampleArchive.h"
#include "world/PhysicsMaterials.h"
#include "world/damage/Damage2Bit.h"
#include "world/land/GameLoadScript.h"
#include "world/land/LandBlock.h"
#include "world/movers/Mover.h"

#include <cmath>
#include <cstring>
#include <new>

// Owns a mover's top-level damage parts and turns hits into part damage, a death step and an
// uproot countdown. ReadScript or Clone fills m_Bits; TakeDamage then passes hits to the enabled
// parts and may start the countdown, which Update runs down. Update measures the mover's
// acceleration before the parts move, then checks for death and for the end of the uproot, in that
// order. uprootCountdown ties the steps together: below 0 an uproot may start, above 0 it runs,
// and 0 means it is over until Reset.
Damage2::Damage2(Mover* mover) : m_Mover(mover) {}

Damage2::~Damage2() {
    for (int32_t i = 0; i < m_BitCount; ++i) delete m_Bits[i];
    delete[] m_Bits;
    m_Bits = nullptr;
    m_BitCount = 0;
    // The sounds can use samples of the archive, so they are released before its reference is
    // given up.
    m_SmashSound.Release();
    m_BreakSound.Release();
    if (m_SoundArchive) SoundArchive::Release(&m_SoundArchive);
}

void Damage2::ReadScript(ScriptReader& reader) {
    // Parts gather here and replace m_Bits only once the whole scope is read, so the final array
    // can have its exact size.
    Damage2Bit* read[MAX_BITS];
    int32_t count = 0;
    bool full = false;
    for (reader.NextToken(); reader.HasToken() && !reader.TokenIs("}"); reader.NextToken()) {
        if (reader.TokenIs("{")) continue;
        if (reader.TokenIs("BIT")) {
            Damage2Bit* bit = new (std::nothrow) Damage2Bit(this);
            if (bit == nullptr) {
                // The scope of a part that got no memory must still be skipped, or its commands
                // would be read as commands of the whole model.
                if (reader.ExpectToken("{")) reader.SkipScope(0);
                continue;
            }
            // A part over the limit is read as well, because that takes the reader past its scope;
            // only then is it deleted.
            bit->ReadScript(reader);
            if (count < MAX_BITS) {
                read[count++] = bit;
            } else {
                if (!full) DebugPrint("Damage2::ReadScript(): more than %d parts; the rest are dropped\n", MAX_BITS);
                full = true;
                delete bit;
            }
        } else if (reader.TokenIs("DISABLE-MOVER-ON-DEATH")) {
            m_DisableOnDeath = 1;
        } else if (reader.TokenIs("SOUND-ARCHIVE")) {
            // The archive has to be named before MOVER-SMASH-SAMPLE, which is handed whatever
            // m_SoundArchive holds at that moment. An unknown name leaves the former archive in
            // place.
            reader.NextToken();
            SampleArchive* archive = nullptr;
            if (reader.TokenIs("LANDBLOCK")) {
                archive = g_LoadingLandBlock ? g_LoadingLandBlock->m_SoundArchive : nullptr;
                if (archive) archive->AddReference();
            } else if (reader.TokenIs("MATERIALS")) {
                archive = SampleArchive::Find("materials");
            } else {
                continue;
            }
            if (m_SoundArchive) SoundArchive::Release(&m_SoundArchive);
            m_SoundArchive = archive;
        } else if (reader.TokenIs("MOVER-SMASH-SAMPLE")) {
            m_SmashSound.ReadSample(&reader, m_SoundArchive, nullptr);
        } else if (reader.TokenIs("MIN-UPROOT-MOM")) {
            minUprootMomentum = static_cast<int16_t>(reader.ReadInt());
        } else if (reader.TokenIs("MAX-UPROOT-TIME")) {
            // The script gives seconds, the field holds milliseconds in 16 bits: 5 becomes 5000,
            // while 40 would be 40000 and is cut to 32767. A value that is not a number also takes
            // the maximum.
            const float ms = reader.ReadFloat() * 1000.0f;
            if (!(ms <= MAX_TIME_MS)) DebugPrint("Damage2::ReadScript(): MAX-UPROOT-TIME is cut to 32.767 s\n");
            m_MaxUprootTime = static_cast<int16_t>(ms > MAX_TIME_MS || ms != ms ? MAX_TIME_MS : (ms < -1 ? -1 : ms));
        } else if (reader.TokenIs("RESET-ON-UPROOT")) {
            m_DisableAtUprootEnd = 0;
        } else if (reader.TokenIs("UNFREEZE-LIMIT")) {
            m_UnfreezeLimit = 1;
        } else if (reader.TokenIs("SOUND")) {
            const int32_t n = reader.ReadInt();
            if (n < 0 || n >= PhysicsMaterials::GetCount()) {
                DebugPrint("Damage2::ReadScript(): SOUND %d names no physics material; no break sound\n", n);
            } else {
                m_BreakSound = PhysicsMaterials::Get(n).collisionSample;
            }
        } else {
            DebugPrint("Damage2::ReadScript(), unknown command %s\n", reader.GetToken());
            reader.Error("Damage2::ReadScript(): Unknown command");
        }
    }
    for (int32_t i = 0; i < m_BitCount; ++i) delete m_Bits[i];
    delete[] m_Bits;
    m_Bits = count ? new (std::nothrow) Damage2Bit*[count] : nullptr;
    // If the array can't be allocated the count stays 0 and the parts just read are deleted, so
    // the count always matches what m_Bits holds.
    m_BitCount = m_Bits ? count : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (m_Bits) {
            m_Bits[i] = read[i];
        } else {
            delete read[i];
        }
    }
}

// The new mover needs its scene instance before this call, because the copied parts look up their
// own instances by name beneath it. Returns null if the model itself can't be allocated.
Damage2* Damage2::Clone(Mover* newMover) const {
    Damage2* copy = new (std::nothrow) Damage2(newMover);
    if (copy == nullptr) return nullptr;
    copy->m_Bits = m_BitCount ? new (std::nothrow) Damage2Bit*[m_BitCount] : nullptr;
    for (int32_t i = 0; copy->m_Bits && i < m_BitCount; ++i) {
        Damage2Bit* bit = new (std::nothrow) Damage2Bit(copy);
        if (bit == nullptr) break;
        bit->CopyFrom(*m_Bits[i]);
        // The count grows only with parts really made, so a copy cut short by a failed allocation
        // is still deleted correctly.
        copy->m_Bits[copy->m_BitCount++] = bit;
    }
    copy->m_DisableOnDeath = m_DisableOnDeath;
    copy->m_UnfreezeLimit = m_UnfreezeLimit;
    copy->minUprootMomentum = minUprootMomentum;
    copy->m_MaxUprootTime = m_MaxUprootTime;
    copy->uprootCountdown = uprootCountdown;
    copy->m_DisableAtUprootEnd = m_DisableAtUprootEnd;
    return copy;
}

// A m_MaxUprootTime of 0 or less leaves UpdateUproot idle, since that runs only while the
// countdown is above 0.
void Damage2::StartUproot() {
    uprootCountdown = m_MaxUprootTime;
    m_BlinkTimer = 20;
    T_INSTANCE* scene = m_Mover ? m_Mover->m_Instance : nullptr;
    if (scene == nullptr) return;
    scene->SetDrawChildren(true);
    const int32_t n = scene->GetChildCount();
    for (int32_t i = 0; i < n; ++i) {
        T_INSTANCE* child = scene->GetChild(i);
        const char* name = child ? child->GetName() : nullptr;
        if (name && strstr(name, "Light")) child->SetDrawChildren(false);
    }
}

void Damage2::TakeDamage(float amount, const Vec3& point) {
    // The negated test also drops an amount that is not a number.
    if (!(amount > 0.0f)) return;
    // The uproot starts even if the point lies in no part's box. minUprootMomentum only switches
    // it on here; its size is not compared with the amount.
    if (minUprootMomentum >= 0 && uprootCountdown < 0) StartUproot();
    for (int32_t i = 0; i < m_BitCount; ++i) {
        if (m_Bits[i]->IsEnabled()) m_Bits[i]->TakeDamage(amount, point);
    }
}

// The mean is taken over the counted parts of all trees, not per top-level part. A parent with
// children at 40 and 60 beside a single part at 80 gives 180 / 3 = 60 when countAll is 0.
float Damage2::GetHealth(int32_t countAll) const {
    float sum = 0.0f;
    int32_t count = 0;
    for (int32_t i = 0; i < m_BitCount; ++i) {
        if (!m_Bits[i]->IsEnabled()) continue;
        int32_t n = 0;
        const float s = m_Bits[i]->SumHealth(&n, countAll != 0);
        if (!(s > -0.001f)) continue;
        sum += s;
        count += n;
    }
    if (count == 0) return 100.0f;
    const float mean = sum / static_cast<float>(count);
    if (!(mean > 0.0f)) return 0.0f;
    return mean >= 100.0f ? 100.0f : mean;
}

void Damage2::UpdateDeath() {
    // Death is judged by the mover's own health, not by the mean of the parts.
    if (!m_DisableOnDeath || m_Mover == nullptr || m_Mover->m_Health > 0.0f) return;
    for (int32_t i = 0; i < m_BitCount; ++i) {
        Damage2Bit* bit = m_Bits[i];
        if (!bit->IsEnabled()) continue;
        // Reaching 0 can detach the part, so m_DetachedMover is looked at only after this call.
        bit->SetHealth(0.0f, true, false);
        if (bit->m_DetachedMover) {
            Vec3 f;
            float* c[3] = {&f.x, &f.y, &f.z};
            for (float* v : c) {
                const float r = static_cast<float>(RandNum::Rand(500));
                *v = RandNum::RandFloatRange(-1.0f, 1.0f) * r;
            }
            bit->m_DetachedMover->AddForce(f);
        }
    }
    // One smash per death (not one per part).
    if (m_SmashSound.AcquireSlot()) {
        m_SmashSound.SetPosition(m_Mover->GetPosition());
        m_SmashSound.SetVolume(m_SmashVolume);
        m_SmashSound.Play();
    }
    ++m_SmashCount;
    m_Mover->Disable();
}

void Damage2::UpdateUproot() {
    if (uprootCountdown <= 0 || m_Mover == nullptr) return;
    const int32_t step = static_cast<int32_t>(g_StepTimeMs);
    // The floor keeps a very long step from wrapping the 16-bit countdown round to a positive
    // value, which would keep the uproot running.
    uprootCountdown = static_cast<int16_t>(uprootCountdown - step > -32768 ? uprootCountdown - step : -32768);
    m_BlinkTimer = static_cast<int16_t>(m_BlinkTimer - step);
    if (uprootCountdown <= 0) {
        // The countdown is settled before the mover is disabled or reset, so whatever that call
        // does to it stands. Blinking may have left the mover hidden, hence the SetVisible.
        uprootCountdown = 0;
        m_Mover->SetVisible(true);
        if (m_DisableAtUprootEnd) {
            m_Mover->Disable();
        } else {
            m_Mover->Reset();
        }
        return;
    }
    // With steps of 10 ms the timer goes 20, 10, 0, -10, so visibility flips on every third step.
    if (uprootCountdown < 2000 && m_BlinkTimer < 0) {
        m_Mover->SetVisible(!m_Mover->IsVisible());
        m_BlinkTimer = 20;
    }
}

void Damage2::Update() {
    // This comes before the parts' Update so that they see the current step's value. A speed
    // change of 2 in a step of 0.05 gives 40; a step of 0 is skipped, as it would divide by zero.
    if (m_Mover && g_StepTime > 0.0f) {
        m_Acceleration = (m_Mover->m_LinearVelocity - m_PreviousVelocity) * (1.0f / g_StepTime);
        m_PreviousVelocity = m_Mover->m_LinearVelocity;
    }
    for (int32_t i = 0; i < m_BitCount; ++i) {
        if (m_Bits[i]->IsEnabled()) m_Bits[i]->Update();
    }
    UpdateDeath();
    UpdateUproot();
}

void Damage2::Think() {
    for (int32_t i = 0; i < m_BitCount; ++i) {
        if (m_Bits[i]->IsEnabled()) m_Bits[i]->Think();
    }
    ThinkUnfreeze();
}

// Disabled parts are reset too, unlike in Update, and the -1 lets a later hit start an uproot
// again.
void Damage2::Reset() {
    for (int32_t i = 0; i < m_BitCount; ++i) m_Bits[i]->Reset();
    uprootCountdown = -1;
}

void Damage2::ResetBits() {
    for (int32_t i = 0; i < m_BitCount; ++i) m_Bits[i]->ResetInstance();
}
