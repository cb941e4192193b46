/*
 * Turns a script of particle definitions into pools of cloned emitter nodes and lends the
 * instances out by priority. Init goes through script, archive and pools over several polls, and
 * installs the manager only at the end. A spawned instance joins the live list, which Update ages
 * and Draw walks, until its remaining time falls below zero and TakeBack frees it for the next
 * Spawn. A definition's number is also its pool's index, and materials and vehicle emitters hold
 * that number. Clones depend on the archive's nodes, so Unload frees the pools before it releases
 * the archive.
 */
#include "gameplay/ingame/ParticleManager.h"

#include "actors/vehicles/GSParticleEmitter.h"
#include "actors/vehicles/GSVehicle.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/ParticleEmitter.h"
#include "scene/T_NODE.h"
#include "world/PhysicsMaterials.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/rigidbody/Physics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

GSPooledParticleManager g_ParticleManager;

namespace {

// The slot context is the manager that Init passed to AddArchiveSlot as an integer; without one
// the answer is -1. The word goes unused because ReadScript takes the token from the reader
// itself. An unknown word still answers 0, as ReadScript has reported it by then.
int32_t ScriptHook(ScriptReader& reader, const char* word) {
    auto* manager = reinterpret_cast<GSPooledParticleManager*>(GameLoadScript::GetSlotContext());
    if (manager == nullptr) return -1;
    manager->ReadScript(reader);
    (void)word;
    return 0;
}

// A script called "fx" is looked up as "fx.arc". Only a negative size counts as missing, so an
// empty archive passes.
bool ScriptExists(const char* name) {
    char archive[80];
    std::snprintf(archive, sizeof archive, "%s.arc", name);
    return GetArchiveFileSize(archive) >= 0;
}

} // namespace

// --- Instances. ---

GSPooledParticle::~GSPooledParticle() { T_NODE::FreeCopy(m_Master, m_Emitter); }

// Null without a clone and also when the cloned node is some other kind of node, so callers test
// the result before use.
ParticleEmitter* GSPooledParticle::Node() const { return dynamic_cast<ParticleEmitter*>(m_Emitter); }

// The emitter stores the interval between particles and this class works in rates: an interval of
// 0.05 reads as 20 a second. Zero maps to zero both here and in SetEmitRate, which avoids a
// division by zero.
float GSPooledParticle::GetEmitRate() const {
    const ParticleEmitter* e = Node();
    const float interval = e ? e->GetEmitInterval() : 0.0f;
    return interval > 0.0f ? 1.0f / interval : 0.0f;
}

void GSPooledParticle::SetEmitRate(float rate) {
    if (ParticleEmitter* e = Node()) e->SetEmitInterval(rate > 0.0f ? 1.0f / rate : 0.0f);
}

float GSPooledParticle::GetEmitTime() const {
    const ParticleEmitter* e = Node();
    return e ? e->GetStopTime() : 0.0f;
}

void GSPooledParticle::SetEmitTime(float time) {
    if (ParticleEmitter* e = Node()) e->SetStopTime(time);
}

// Frees the clone it held before taking the new one. The base rate, time and offset are read
// through Node(), so m_Emitter has to be set first. The later setters work from these base values,
// which is why their effects do not pile up from call to call.
void GSPooledParticle::Bind(T_INSTANCE* master, T_INSTANCE* clone, int32_t definition, GSParticlePool* pool) {
    T_NODE::FreeCopy(m_Master, m_Emitter);
    m_Master = master;
    m_Emitter = clone;
    m_Definition = definition;
    m_Pool = pool;
    m_BaseRate = GetEmitRate();
    m_BaseTime = GetEmitTime();
    m_BaseOffset = Vec3{0.0f, 0.0f, 0.0f};
    if (ParticleEmitter* e = Node()) e->GetEmitPosition(&m_BaseOffset);
}

void GSPooledParticle::SetStrength(float strength) { m_Strength = std::clamp(strength, 0.0f, 1.0f); }

void GSPooledParticle::SetTime(float t, bool adjust) {
    if (adjust && m_BaseTime != 0.0f) {
        // Stretches the same number of particles over the longer time. With a base time of 2 and t
        // of 1, f is 1.5, so a base rate of 30 drops to 20: 30 x 2 and 20 x 3 both give 60. The
        // clamp keeps the rate between a tenth and ten times the base.
        const float f = std::clamp((t + m_BaseTime) / m_BaseTime, 0.1f, 10.0f);
        SetEmitRate(m_BaseRate / f);
    }
    SetEmitTime(t + m_BaseTime);
}

// At 1 the emitter has its base rate and time; at 0 the rate is multiplied by releaseTimeMult and
// the time divided by releaseSpeedDiv, with a linear blend of the factors between. With both set
// to 3, a value of 0.5 gives a factor of 2: twice the rate for half the time. A divisor that comes
// out as 0 leaves the base time.
void GSPooledParticle::SetRelease(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    const float mult = m_Pool ? m_Pool->Definition().releaseTimeMult : 1.0f;
    const float div = m_Pool ? m_Pool->Definition().releaseSpeedDiv : 1.0f;
    SetEmitRate(((mult - 1.0f) * (1.0f - v) + 1.0f) * m_BaseRate);
    const float d = (div - 1.0f) * (1.0f - v) + 1.0f;
    SetEmitTime(d != 0.0f ? m_BaseTime / d : m_BaseTime);
}

// Relative to the base rate, so calling it twice with 0.5 gives half the rate, not a quarter.
void GSPooledParticle::ScaleRate(float k) { SetEmitRate(k * m_BaseRate); }

void GSPooledParticle::SetOffsetPosition(const Vec3& p) {
    if (ParticleEmitter* e = Node()) e->SetEmitPosition(m_BaseOffset.x + p.x, m_BaseOffset.y + p.y, m_BaseOffset.z + p.z);
}

// The three rows fill the upper part of the matrix and the position its last row, so the rows must
// already be in world space.
void GSPooledParticle::SetPlacement(const Vec3 rows[3], const Vec3& position) {
    if (m_Emitter == nullptr) return;
    const float m[16] = {rows[0].x, rows[0].y, rows[0].z, 0.0f, rows[1].x, rows[1].y, rows[1].z, 0.0f,
                         rows[2].x, rows[2].y, rows[2].z, 0.0f, position.x, position.y, position.z, 1.0f};
    m_Emitter->SetWorldMatrix(m);
}

void GSPooledParticle::SpawnAt(const Vec3& point, const Vec3 rows[3], int32_t priority, bool ages, float lifetime) {
    // The bookkeeping holds even without a node, so the pool takes the instance back.
    m_Ages = ages;
    m_Lifetime = m_Remaining = lifetime;
    m_Priority = priority;
    // Update counts this delay down first; the lifetime does not run and the animation does not
    // advance until it is used up.
    m_ComeAlive = m_Pool ? m_Pool->Definition().comeAliveAfter : 0.0f;
    m_Strength = 1.0f;
    if (m_Emitter == nullptr) {
        DebugPrint("[GSParticleInstance::Spawn] ERROR: Can not spawn particle - no T_INSTANCE pointer\n");
        return;
    }
    SetPlacement(rows, point);
    if (ParticleEmitter* e = Node()) {
        // The clone is reused from one spawn to the next, so the age left by its last run is
        // cleared before it emits again.
        e->ResetAge();
        e->StartEmitting();
    }
}

// Restarts the effect with the priority, ageing and lifetime of its last spawn. It does not link
// the instance into the live list, so the instance must still be live to be updated and drawn.
void GSPooledParticle::Spawn(const Vec3& point, const Vec3 basis[3], uint32_t /*flags*/) {
    SpawnAt(point, basis, m_Priority, m_Ages, m_Lifetime);
}

// Resumes emission without touching the age, the placement or the remaining time.
void GSPooledParticle::Continue() {
    if (ParticleEmitter* e = Node()) e->StartEmitting();
}

// --- Pools. ---

GSParticlePool::GSParticlePool(const GSParticleDefinition& definition)
    : m_Definition(definition), m_Instances(static_cast<size_t>(definition.instances)) {}

bool GSParticlePool::Init(Archive* archive, int32_t index) {
    T_INSTANCE* node = archive ? static_cast<T_INSTANCE*>(archive->GetInstance(m_Definition.instanceName, false))
                               : nullptr;
    if (node == nullptr) {
        DebugPrint("[GSParticleInstancePool::Init] ERROR: Particle instance %s not found in archive\n",
                   m_Definition.instanceName);
    }
    // Every instance is bound even when the node is missing, so that it still learns its
    // definition and pool. The stored pool pointer stays valid because the manager holds its pools
    // by unique_ptr, and the instances never move because their vector keeps the size it was built
    // with.
    for (GSPooledParticle& instance : m_Instances) instance.Bind(node, node ? node->Clone() : nullptr, index, this);
    return node != nullptr;
}

// --- The manager. ---

GSPooledParticleManager::~GSPooledParticleManager() {
    if (m_Archive != nullptr) {
        // At the program's end the archive system lets go of its archives itself, and
        // with them of every clone of their nodes.
        DebugPrint("[GSParticleManager::~GSParticleManager] WARNING: Particle manager released from destructor "
                   "without waiting for unload\n");
        // The pools are destroyed after this body, and each instance's destructor would hand its
        // clone to FreeCopy. Forgetting the nodes first keeps it away from memory that the archive
        // system frees.
        for (auto& pool : m_Pools) {
            for (GSPooledParticle& instance : pool->Instances()) instance.Forget();
        }
        m_Archive = nullptr;
    }
    if (GetInstance() == this) SetInstance(nullptr);
}

void GSPooledParticleManager::ReadScript(ScriptReader& reader) {
    // The hook is handed each top-level word in turn.
    if (!m_Script.ReadCommand(reader, reader.GetToken())) {
        reader.ErrorFormat("Unknown command %s in particle manager script", reader.GetToken());
    }
}

// The live list must be empty by now: clearing the pools destroys instances without unlinking
// them, which is what FreePools is for.
void GSPooledParticleManager::BuildPools(Archive* archive) {
    m_Pools.clear();
    for (int32_t i = 0; i < m_Script.GetDefinitionCount(); ++i) {
        m_Pools.push_back(std::make_unique<GSParticlePool>(m_Script.GetDefinition(i)));
        // A pool whose node is missing keeps its place in the vector, so that the pool index and
        // the definition number stay equal.
        m_Pools.back()->Init(archive, i);
    }
    m_Vehicles = std::vector<ObjectRef>(static_cast<size_t>(m_Script.GetMaxVehicles()));
    // Comes after the loop because Find searches the finished pools.
    BindMaterialParticles();
}

// Resolves names to numbers once, so that later users need no search by name. It sees only the
// materials present at the call and the pools of the moment, so it has to run again when either
// changes.
void GSPooledParticleManager::BindMaterialParticles() const {
    auto bind = [this](PhysicsParticle& particle) {
        particle.extra = strcasecmp(particle.name, "NONE") == 0 ? -1 : Find(particle.name);
    };
    for (int32_t i = 0; i < Land::GetMaterialCount(); ++i) {
        if (LandMaterial* m = Land::GetMaterial(i)) {
            for (PhysicsParticle* p : {&m->tyreParticle, &m->collisionParticle, &m->lumpParticle, &m->bitParticle}) {
                bind(*p);
            }
        }
    }
    for (int32_t id = 0; id < physics_limits::MATERIALS; ++id) {
        if (PhysicsMaterial* m = g_PhysicsWorld.GetPhysicsMaterial(id)) {
            bind(m->collisionParticle);
            bind(m->bitParticle);
        }
    }
}

// Each call does the work of the current m_LoadStep and returns: 0 runs the script, 1 requests the
// archive, 2 waits for it and builds the pools, 3 is done. The same arguments should be passed on
// each poll, since the script name is used in step 0 and the bank in step 1.
bool GSPooledParticleManager::Init(const char* scriptName, T_ARCBANK* bank) {
    switch (m_LoadStep) {
    case 0:
        if (!m_ScriptStarted) {
            m_Script.Reset();
            if (!ScriptExists(scriptName)) {
                DebugPrint("ERROR: GSParticleManager: the script %s is missing; no particle effects\n", scriptName);
                m_LoadStep = 1;
                return false;
            }
            // RunScript is polled too, so m_ScriptStarted makes sure that the definitions are
            // reset and the slot is added only on the first call.
            m_ScriptSlot = GameLoadScript::AddArchiveSlot(&ScriptHook, reinterpret_cast<intptr_t>(this));
            m_ScriptStarted = true;
        }
        if (GameLoadScript::RunScript(scriptName, g_DataBank, m_ScriptSlot)) m_LoadStep = 1;
        return false;
    case 1:
        // The name is kept in the manager because Unload still needs it once the archive pointer
        // is gone.
        StrCopyCut(m_ArchiveName, sizeof m_ArchiveName, m_Script.GetArchiveName());
        if (GetArchiveFileSize(m_ArchiveName) < 0) {
            DebugPrint("[GSParticleManager::Init] ERROR: Fail to load particle archive\n");
            DebugPrint("ERROR: GSParticleManager: %s is missing; the definitions have no emitters\n", m_ArchiveName);
            // An empty name tells Unload that there is no archive to wait for. Step 2 then builds
            // the pools without emitters.
            m_ArchiveName[0] = '\0';
            m_LoadStep = 2;
            return false;
        }
        m_Archive = bank ? bank->StreamArchive(m_ArchiveName, -1, -1, 0) : StreamArchive(m_ArchiveName);
        if (m_Archive == nullptr) {
            DebugPrint("[GSParticleManager::Init] ERROR: Fail to load particle archive\n");
            return false;
        }
        m_LoadStep = 2;
        return false;
    case 2:
        // This test has to come before the loaded test below, which would hold a failed archive at
        // this step on every poll.
        if (m_Archive != nullptr && m_Archive->GetState() == ARCHIVE_FAILED) {
            DebugPrint("ERROR: GSParticleManager: %s failed to load; the definitions have no emitters\n",
                       m_ArchiveName);
            ReleaseArchive(&m_Archive);
        }
        if (m_Archive != nullptr && !m_Archive->IsLoaded()) return false;
        BuildPools(m_Archive);
        // Installed last, so that vehicles reach the manager only once its pools and vehicle slots
        // exist.
        SetInstance(this);
        m_LoadStep = 3;
        return true;
    default: return true;
    }
}

// With an archive held this takes at least two calls: the first frees the pools and releases the
// archive, and later ones return false until its name has left the archive list. Only then does
// Reset clear that name and put the load step back to 0.
bool GSPooledParticleManager::Unload() {
    if (GetInstance() == this) SetInstance(nullptr);
    if (m_Archive != nullptr) {
        // The clones go back to the archive's nodes while those still stand.
        FreePools();
        ReleaseArchive(&m_Archive);
        return false;
    }
    if (m_ArchiveName[0] != '\0' && IsArchiveListed(m_ArchiveName)) return false;
    Reset();
    return true;
}

// Live instances are taken back first, while their memory still stands, so that the list and the
// holders' handles do not point into destroyed pools. TakeBack moves m_Live on, which ends the
// loop.
void GSPooledParticleManager::FreePools() {
    while (m_Live != nullptr) TakeBack(m_Live);
    m_Pools.clear();
}

void GSPooledParticleManager::ReleaseHeld() {
    if (GetInstance() == this) SetInstance(nullptr);
    FreePools();
    if (m_Archive != nullptr) ReleaseArchive(&m_Archive);
    Reset();
}

// Leaves m_Archive alone; Unload and ReleaseHeld have let it go before they call this.
void GSPooledParticleManager::Reset() {
    FreePools();
    m_Vehicles.clear();
    m_Script.Reset();
    m_LoadStep = 0;
    m_ScriptStarted = false;
    m_ScriptSlot = -1;
    m_ArchiveName[0] = '\0';
}

// Ignores case, and the first definition wins when two share a name. The -1 for an unknown name
// can go straight to Spawn, which answers it with null.
int32_t GSPooledParticleManager::Find(const char* name) const {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < m_Pools.size(); ++i) {
        if (strcasecmp(m_Pools[i]->Definition().name, name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t GSPooledParticleManager::CountLive() const {
    int32_t n = 0;
    for (const GSPooledParticle* p = m_Live; p != nullptr; p = p->m_Next) ++n;
    return n;
}

// Looks for an instance in three passes: a free one, then the first with a lower priority, then,
// if reusable, the one of equal priority with the least time left. Null is a normal answer, given
// for a bad index, a failed chance or a pool with nothing to yield.
GSPooledParticle* GSPooledParticleManager::Spawn(int32_t definition, const Vec3& position, const Vec3& direction,
                                                 int32_t priority, float lifetime, int32_t reusable,
                                                 float startTime) {
    if (definition < 0 || definition >= GetPoolCount()) return nullptr;
    GSParticlePool& pool = *m_Pools[static_cast<size_t>(definition)];
    const GSParticleDefinition& d = pool.Definition();
    // Drawn before the search, so a failed chance never takes an instance from a running effect.
    if (RandNum::RandUnit() > d.probability) return nullptr;
    if (lifetime < 0.0f) lifetime = d.lifetime;
    if (reusable < 0) reusable = d.reusable;
    GSPooledParticle* pick = nullptr;
    for (GSPooledParticle& p : pool.Instances()) {
        if (!p.m_InUse) {
            pick = &p;
            break;
        }
    }
    if (pick == nullptr) {
        for (GSPooledParticle& p : pool.Instances()) {
            if (p.m_Priority < priority) {
                pick = &p;
                break;
            }
        }
    }
    if (pick == nullptr && reusable) {
        for (GSPooledParticle& p : pool.Instances()) {
            if (p.m_Priority == priority && (pick == nullptr || p.m_Remaining < pick->m_Remaining)) pick = &p;
        }
    }
    if (pick == nullptr) return nullptr;
    // An instance taken from a running effect is already in the list, and linking it a second time
    // would corrupt the chain.
    if (!pick->m_InUse) {
        pick->m_Next = m_Live;
        pick->m_Previous = nullptr;
        if (m_Live != nullptr) m_Live->m_Previous = pick;
        m_Live = pick;
        pick->m_InUse = true;
    }
    // The direction is the Y axis; X and Z follow from a reference axis (not normalised).
    const Vec3 reference = direction.y >= 0.99f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f};
    const Vec3 x = direction.Cross(reference);
    const Vec3 rows[3] = {x, direction, direction.Cross(x)};
    pick->SpawnAt(position, rows, priority, true, lifetime);
    // Sets the stop time to the base time plus startTime, replacing whatever the instance's last
    // user had set: a base of 2 and a startTime of 0.5 give 2.5.
    pick->SetTime(startTime, false);
    return pick;
}

GSPooledParticle* GSPooledParticleManager::SpawnByName(const char* name, const Vec3& position, const Vec3& direction,
                                                       int32_t priority, float lifetime, int32_t reusable,
                                                       float startTime) {
    return Spawn(Find(name), position, direction, priority, lifetime, reusable, startTime);
}

bool GSPooledParticleManager::Register(VehicleMover* vehicle) {
    if (vehicle == nullptr) return false;
    ObjectRef* free = nullptr;
    for (ObjectRef& slot : m_Vehicles) {
        if (slot.Get() == vehicle) return true;
        // The first empty slot is only remembered here, because the vehicle may already sit in a
        // later one. A full table, or one not yet built, makes Register return false.
        if (free == nullptr && slot.Get() == nullptr) free = &slot;
    }
    if (free == nullptr) return false;
    free->Set(vehicle);
    return true;
}

void GSPooledParticleManager::Unregister(VehicleMover* vehicle) {
    for (ObjectRef& slot : m_Vehicles) {
        if (vehicle != nullptr && slot.Get() == vehicle) slot.Set(nullptr);
    }
}

void GSPooledParticleManager::Supply(GSParticleEmitter* emitter) {
    if (emitter == nullptr || emitter->definition < 0) return;
    GSParticleInstance* held = emitter->instance.Get();
    // An emitter that already holds the right effect is left alone, which lets Update call this on
    // every step.
    if (held != nullptr && held->GetDefinition() == emitter->definition) return;
    emitter->instance.Clear();
    const int32_t d = emitter->definition;
    const GSParticleDefinition* def = d < GetPoolCount() ? &m_Pools[static_cast<size_t>(d)]->Definition() : nullptr;
    // The origin and the upward direction only fill in the placement. At priority 0 the spawn can
    // take a free instance, one of negative priority or, if the definition is reusable, another of
    // priority 0.
    GSPooledParticle* p = def ? Spawn(d, Vec3{0, 0, 0}, Vec3{0, 1, 0}, 0, def->lifetime, def->reusable, 0.0f) : nullptr;
    if (p == nullptr) {
        // After any failed spawn, even one lost to chance or a full pool, Update passes this
        // emitter by until it is given a definition again.
        emitter->definition = -1;
        return;
    }
    emitter->instance.Set(p);
    // SpawnAt has started the emission; it is stopped so that the effect stays silent until its
    // holder calls Continue or Spawn.
    if (ParticleEmitter* e = p->Node()) e->StopEmitting();
}

const void* GSPooledParticleManager::GetSystemId(const char* instanceName) const {
    if (m_Archive == nullptr || !m_Archive->IsLoaded() || instanceName == nullptr) return nullptr;
    auto* node = dynamic_cast<ParticleEmitter*>(static_cast<T_INSTANCE*>(m_Archive->GetInstance(instanceName, false)));
    return node ? node->GetParticleSystem() : nullptr;
}

void GSPooledParticleManager::Unlink(GSPooledParticle* p) {
    if (p->m_Previous != nullptr) p->m_Previous->m_Next = p->m_Next;
    if (p->m_Next != nullptr) p->m_Next->m_Previous = p->m_Previous;
    if (m_Live == p) m_Live = p->m_Next;
    p->m_Next = p->m_Previous = nullptr;
}

// Frees the instance for another Spawn but keeps its clone. Dropping the references stops a former
// holder from steering an effect that will soon belong to someone else, and SetTime(0) puts the
// stop time back to its base.
void GSPooledParticleManager::TakeBack(GSPooledParticle* p) {
    Unlink(p);
    // The holder's handle lets go of it.
    p->DropReferences();
    p->m_InUse = false;
    p->SetTime(0.0f, false);
}

// Vehicles are supplied before the list is walked, so an instance spawned for them is already
// updated in the same call.
void GSPooledParticleManager::Update(float dt) {
    for (ObjectRef& slot : m_Vehicles) {
        auto* vehicle = ObjectCast<GSVehicle>(slot.Get());
        if (vehicle == nullptr) continue;
        for (GSWheelEmitterGroup& group : vehicle->wheelEffects) {
            for (GSParticleEmitter& e : group.emitters) Supply(&e);
        }
        for (GSParticleEmitter& e : vehicle->exhaustEmitters) Supply(&e);
        Supply(&vehicle->engineEmitter);
    }
    for (GSPooledParticle* p = m_Live; p != nullptr;) {
        // Read before TakeBack, which clears the instance's own links.
        GSPooledParticle* next = p->m_Next;
        if (p->m_ComeAlive > 0.0f) {
            p->m_ComeAlive -= dt;
        } else {
            if (p->m_Ages && p->m_Remaining >= 0.0f) p->m_Remaining -= dt;
            if (p->m_Emitter != nullptr) p->m_Emitter->AdvanceAnim(dt);
        }
        // Tested outside the delay branch, so Kill works on an instance that is still waiting.
        // With a lifetime of 0.05 and steps of 0.02, the remaining time goes 0.03, 0.01, -0.01 and
        // the third update takes it back.
        if (p->m_Remaining < 0.0f) TakeBack(p);
        p = next;
    }
}

// Instances still waiting out their delay are drawn as well, though Update has not advanced their
// animation.
void GSPooledParticleManager::Draw() {
    for (GSPooledParticle* p = m_Live; p != nullptr; p = p->m_Next) {
        if (p->m_Emitter != nullptr) p->m_Emitter->Draw();
    }
}
