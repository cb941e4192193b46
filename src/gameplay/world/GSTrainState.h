#pragma once
// The train: an engine and a wagon that run back and forth along the railway (the road
// network's paths of type 206), stop at up to four stations given by "Train.ls", wait
// there and at both ends, and turn back at the ends. GSTrainState is the staged state
// the local-state manager starts for local messages of type 3; its play stage never
// ends by itself.
//
// "Train.ls": "{", then SPEED f, ENDTIME f, NUMSTOPS n <skipped word> f..., STOPDIST f,
// then "}". Unknown words are reported and skipped; stations past the fourth are
// reported and ignored.
//
// The track follower never reads past a path's last point: a distance beyond the track
// keeps the train at the track's end ("ERROR: RAN OUT OF TRACK?" logged once).

#include "gameplay/ingame/GSStagedState.h"
#include "core/Object.h"
#include "sound/Sound3d.h"

#include <cstdint>

class ActionPoint;
class Archive;
class LandPath;
class SampleArchive;
class ScriptReader;
class T_INSTANCE;

// out = a + (b - a) x t, for each component; returns out.
Vec3* Vec3Lerp(Vec3* out, const Vec3& a, const Vec3& b, float t);

// The railway over the land's paths (the tests give their own).
class TrainTrack {
public:
    static constexpr int16_t kRailType = 206;
    virtual ~TrainTrack() = default;
    virtual int32_t PathCount() const;
    virtual LandPath* Path(int32_t index) const;
    virtual ActionPoint* Junction(int32_t index) const;

    // The sum of the lengths of the rail paths.
    float Length() const;
    // The point at a distance along the track; false when no path or segment is found
    // (`shown` false: the path is disabled or the distance is short of its first point).
    bool PositionAt(float distance, Vec3* out, bool* shown, Vec3* segmentDirection = nullptr);
    bool RanOutLogged() const { return m_RanOutLogged; }

private:
    LandPath* FindTrackPath(float distance, float* start) const;
    bool m_RanOutLogged = false;
};

// The train's motion along the track: speed, phases, stations.
struct TrainMotion {
    enum Phase : int32_t { AT_STATION = 0, AT_END = 1, BRAKING = 2, STARTING = 3, RUNNING = 4 };
    static constexpr int32_t kMaxStops = 4;

    uint8_t direction = 0; // 0 toward increasing distance
    float position = 10.0f;
    float length = 0.0f;
    int32_t phase = STARTING;
    float speed = 20.0f;
    float dwell = 10.0f;
    float endStamp = -1.0f;
    float stopStamp = -1.0f;
    float targetSpeed = 20.0f;
    float currentSpeed = 0.0f;
    int32_t stopCount = 0;
    float stops[kMaxStops] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t stopIndex = 0;
    int32_t moreStops = 1;
    float stopDistance = 10.0f;

    // The track's length and every stop at it.
    void SetLength(float trackLength);
    // One step of dt seconds at game clock `now`.
    void Step(float dt, float now);
    // Toward the target speed by at least 0.3 a step; true once there.
    bool ApproachSpeed(float dt);
    // Reads the script's words after its "{"; false when it was damaged (reported).
    bool ReadScript(ScriptReader& reader);
};

// The drawn engine and wagon, with the looping "chuff".
class TrainModel : public PositionedObject {
public:
    GV_OBJECT_CLASS(TrainModel, PositionedObject)
    static constexpr float kHeight = 1.6f;
    static constexpr float kGap = 0.8f;

    TrainModel();
    ~TrainModel() override;

    void Begin();
    // Polled; true when done (also when an archive is missing: the train stays hidden).
    bool Load();
    bool Unload();
    bool Render() override;
    void PlayChuff();
    // Engine and wagon placed at the distance.
    void Place(TrainTrack& track, float distance);
    // One vehicle at the distance (the engine also places the train object); the
    // engine length minus 0.8 (0 without an engine length).
    float PlaceVehicle(TrainTrack& track, T_INSTANCE* instance, float distance, bool engine);
    // For tests: the engine length without an archive.
    void SetEngineLength(float length) { m_EngineLength = length; }
    float GetEngineLength() const { return m_EngineLength; }
    const Vec3& GetWagonPosition() const { return m_WagonPosition; }
    void SetDirection(uint8_t d) { m_Direction = d; }
    bool HasArchive() const { return m_Archive != nullptr; }

private:
    void Track(TrainTrack& track, float distance, Vec3* at, bool* found);
    Sound3d m_Chuff;
    Sound3d m_Second;
    Archive* m_Archive = nullptr;
    T_INSTANCE* m_Engine = nullptr;
    T_INSTANCE* m_Wagon = nullptr;
    float m_EngineLength = 0.0f;
    uint8_t m_Direction = 0;
    SampleArchive* m_Samples = nullptr;
    uint8_t m_Began = 0;
    uint8_t m_Looked = 0;
    uint8_t m_ChuffBound = 0;
    int32_t m_UnloadStep = 0;
    Vec3 m_WagonPosition{0.0f, 0.0f, 0.0f};
};

class GSTrainState : public GSStagedState {
public:
    static constexpr int32_t kLocalType = 3;
    static constexpr const char* kScript = "Train.ls";
    static GSTrainState* s_Current;

    GSTrainState();
    ~GSTrainState() override;
    static void Register();

    void Setup() override;
    int32_t Load() override;
    int32_t UpdatePlay() override;
    void Draw() override;
    int32_t Unload() override;

    TrainMotion& Motion() { return m_Motion; }
    TrainModel& Model() { return m_Train; }
    TrainTrack& GetTrack() { return *m_Track; }
    // Tests run the train over a track of their own (not owned).
    void SetTrack(TrainTrack* track) { m_Track = track ? track : &m_LandTrack; }

private:
    TrainModel m_Train;
    TrainMotion m_Motion;
    TrainTrack m_LandTrack;
    TrainTrack* m_Track = &m_LandTrack;
    int32_t m_LoadStep = 0;
    int32_t m_ScriptSlot = -1;
};
