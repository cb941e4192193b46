#pragma once
// The in-game particle manager (g_ParticleManager): reads the particle manager script,
// loads the particle archive, keeps one pool of preallocated instances per definition,
// each instance with its own clone of the archive's emitter node, spawns them on request
// with a priority and a lifetime, keeps the live ones in an intrusive list that it
// updates and draws, and keeps the emitters of registered vehicles supplied with
// instances. The in-game state loads it (Init, polled), updates and draws it each step
// and frame, and unloads it; while loaded it is the vehicles' installed manager.

#include "actors/vehicles/GSParticles.h"
#include "gameplay/ingame/ParticleScript.h"

#include <cstdint>
#include <memory>
#include <vector>

class Archive;
class ParticleEmitter;
class T_ARCBANK;
class T_INSTANCE;
class GSParticlePool;

class GSPooledParticle : public GSParticleInstance {
public:
    GV_OBJECT_CLASS(GSPooledParticle, GSParticleInstance)
    GSPooledParticle() = default;
    ~GSPooledParticle() override;

    // --- What the vehicles use. ---
    int32_t GetDefinition() const override { return m_Definition; }
    void SetStrength(float strength) override;
    float GetStrength() const override { return m_Strength; }
    void SetTime(float seconds, bool rescaleRate) override;
    void SetOffsetPosition(const Vec3& offset) override;
    void ScaleRate(float factor) override;
    void Spawn(const Vec3& point, const Vec3 basis[3], uint32_t flags) override;
    void Continue() override;
    void SetPlacement(const Vec3 rows[3], const Vec3& position) override;

    // Starts the effect at a point with orientation rows: ages, lifetime, priority.
    void SpawnAt(const Vec3& point, const Vec3 rows[3], int32_t priority, bool ages, float lifetime);
    // 0..1: the emission rate and time between full and released.
    void SetRelease(float amount);
    // Taken back at the next update.
    void Kill() { m_Remaining = m_Lifetime = -1.0f; }
    // The clone of the pool's node `master` (both null when the pool is unbound); owned,
    // and handed back to the master's copies when the instance goes.
    void Bind(T_INSTANCE* master, T_INSTANCE* clone, int32_t definition, GSParticlePool* pool);
    // Lets go of the clone without freeing it: its archive has freed it, or will.
    void Forget() { m_Emitter = m_Master = nullptr; }

    bool IsInUse() const { return m_InUse; }
    float GetRemaining() const { return m_Remaining; }
    float GetLifetime() const { return m_Lifetime; }
    int32_t GetPriority() const { return m_Priority; }
    float GetComeAlive() const { return m_ComeAlive; }
    T_INSTANCE* GetEmitter() const { return m_Emitter; }
    // The emitter's rate (particles a second) and time (seconds it emits), 0 without one.
    float GetEmitRate() const;
    float GetEmitTime() const;

private:
    friend class GSPooledParticleManager;
    ParticleEmitter* Node() const;
    void SetEmitRate(float rate);
    void SetEmitTime(float time);

    bool m_InUse = false;
    T_INSTANCE* m_Emitter = nullptr;
    T_INSTANCE* m_Master = nullptr;
    bool m_Ages = false;
    float m_Remaining = 0.0f;
    float m_Lifetime = 0.0f;
    int32_t m_Priority = 0;
    GSPooledParticle* m_Next = nullptr;
    GSPooledParticle* m_Previous = nullptr;
    int32_t m_Definition = -1;
    float m_BaseRate = 0.0f;
    float m_BaseTime = 0.0f;
    Vec3 m_BaseOffset{0.0f, 0.0f, 0.0f};
    float m_ComeAlive = 0.0f;
    float m_Strength = 1.0f;
    GSParticlePool* m_Pool = nullptr;
};

class GSParticlePool {
public:
    explicit GSParticlePool(const GSParticleDefinition& definition);
    // Clones the definition's node of the archive into every instance; false (logged)
    // when the archive has no such node (the instances stay without an emitter).
    bool Init(Archive* archive, int32_t index);
    const GSParticleDefinition& Definition() const { return m_Definition; }
    std::vector<GSPooledParticle>& Instances() { return m_Instances; }

private:
    GSParticleDefinition m_Definition;
    std::vector<GSPooledParticle> m_Instances;
};

class GSPooledParticleManager : public GSParticleManager {
public:
    GSPooledParticleManager() = default;
    ~GSPooledParticleManager() override;

    // Polled: the script (from the data bank), the archive into the bank, the pools
    // bound; true when done. A missing script or archive is reported and the manager
    // runs without those definitions.
    bool Init(const char* scriptName, T_ARCBANK* bank);
    // Polled: the pools freed (their clones handed back to the archive's nodes), the
    // archive released, then Reset; true when done.
    bool Unload();
    // Every live instance taken back, the definitions and vehicle slots freed.
    void Reset();
    // At once, for a game that ends without its unload (the program quitting from it):
    // the pools freed, the archive let go (so that its bank can unload it), then Reset.
    void ReleaseHeld();
    void Update(float dt);
    void Draw();

    // Reads the script text (the in-game load does so through the level-script reader).
    void ReadScript(ScriptReader& reader);
    // The pools from the script, bound to the archive (null: unbound); then the material
    // particles named by their definitions (BindMaterialParticles).
    void BuildPools(Archive* archive);
    // The particle names of the land's materials (tyre, collision, lump and bit) and of
    // the rigid-body world's materials (collision and bit) become definition indices;
    // "NONE", or a name no definition has, gives -1.
    void BindMaterialParticles() const;

    int32_t Find(const char* name) const;
    // Lifetime below 0: the definition's; reusable below 0: the definition's.
    GSPooledParticle* Spawn(int32_t definition, const Vec3& position, const Vec3& direction, int32_t priority,
                            float lifetime, int32_t reusable, float startTime);
    GSPooledParticle* SpawnByName(const char* name, const Vec3& position, const Vec3& direction, int32_t priority,
                                  float lifetime, int32_t reusable, float startTime);
    bool Register(VehicleMover* vehicle);
    void Unregister(VehicleMover* vehicle);
    void Supply(GSParticleEmitter* emitter);
    // The particle system of the archive's emitter node of that name, or null.
    const void* GetSystemId(const char* instanceName) const;

    int32_t GetLoadStep() const { return m_LoadStep; }
    int32_t GetPoolCount() const { return static_cast<int32_t>(m_Pools.size()); }
    GSParticlePool* GetPool(int32_t i) { return m_Pools[static_cast<size_t>(i)].get(); }
    int32_t CountLive() const;
    GSPooledParticle* GetLiveHead() const { return m_Live; }
    const GSParticleScript& Script() const { return m_Script; }

protected:
    void DoRegisterVehicle(VehicleMover* vehicle) override { Register(vehicle); }
    void DoUnregisterVehicle(VehicleMover* vehicle) override { Unregister(vehicle); }
    int32_t DoFindDefinition(const char* name) override { return Find(name); }
    void DoStartEmitter(GSParticleEmitter* emitter) override { Supply(emitter); }

private:
    // Every live instance taken back and the pools freed.
    void FreePools();
    void Unlink(GSPooledParticle* instance);
    void TakeBack(GSPooledParticle* instance);

    int32_t m_LoadStep = 0;
    bool m_ScriptStarted = false;
    int32_t m_ScriptSlot = -1;
    Archive* m_Archive = nullptr;
    char m_ArchiveName[64] = {};
    GSParticleScript m_Script;
    std::vector<std::unique_ptr<GSParticlePool>> m_Pools;
    GSPooledParticle* m_Live = nullptr;
    std::vector<ObjectRef> m_Vehicles;
};

extern GSPooledParticleManager g_ParticleManager;
