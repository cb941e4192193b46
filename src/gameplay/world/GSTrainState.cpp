// The train: its script, its motion along the railway, its model and sound, and the
// staged state that runs it.
#include "gameplay/world/GSTrainState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "core/ScriptReader.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSLocalStateManager.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "states/StateServices.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kModelArchive = "TrainModel.arc";
constexpr const char* kSampleArchive = "TrainSound";
// Serves twice: a gap to the target speed below this is closed at once, and no step changes the
// speed by less.
constexpr float kSnap = 0.3f;
// A braking train slower than this counts as standing. ApproachSpeed nears its target ever more
// slowly, so the end is cut short here.
constexpr float kStopped = 0.5f;

// The slot's context is the GSTrainState pointer that Setup registered. The result of ReadScript
// is not passed on, so a script with refused words still counts as read and the values taken from
// it stay.
int32_t TrainScriptHook(ScriptReader& reader, const char* /*word*/) {
    auto* train = reinterpret_cast<GSTrainState*>(GameLoadScript::GetSlotContext());
    if (train == nullptr) return -1;
    // The reader stands on the scope's "{".
    train->Motion().ReadScript(reader);
    return 0;
}

// A token that reads as a number: digits, after an optional sign and point.
bool IsNumberToken(const char* token) {
    // Looks only at the first character after the sign and point: "-.5" and "12" pass, while "-",
    // "." and a word do not.
    if (token == nullptr) return false;
    if (*token == '-' || *token == '+') ++token;
    if (*token == '.') ++token;
    return *token >= '0' && *token <= '9';
}

bool TrainScriptExists(const char* name) {
    char archive[80];
    std::snprintf(archive, sizeof archive, "%s.arc", name);
    // A negative size means that there is no such file.
    return GetArchiveFileSize(archive) >= 0;
}

// The orientation that looks along `forward` with world up.
Matrix4 TrainLookAt(const Vec3& forward, const Vec3& position) {
    Vec3 f = forward.Normalised();
    Vec3 right = Vec3{0.0f, 1.0f, 0.0f}.Cross(f);
    // A forward that is zero or points straight up or down gives no usable cross product, so the X
    // axis stands in.
    if (right.LengthSquared() < 1e-12f) right = Vec3{1.0f, 0.0f, 0.0f};
    right = right.Normalised();
    // For forward (0, 0, 1), right is (1, 0, 0) and up is (0, 1, 0), which is no turn at all. The
    // three become the matrix's rows, with the position in elements 12 to 14.
    const Vec3 up = f.Cross(right);
    Matrix4 m = Matrix4::Identity();
    const Vec3 rows[3] = {right, up, f};
    for (int r = 0; r < 3; ++r) {
        m.m[r * 4 + 0] = rows[r].x;
        m.m[r * 4 + 1] = rows[r].y;
        m.m[r * 4 + 2] = rows[r].z;
    }
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    return m;
}

} // namespace

// t is not limited here: a value outside 0 to 1 gives a point beyond a or b, so PositionAt limits
// it where needed.
Vec3* Vec3Lerp(Vec3* out, const Vec3& a, const Vec3& b, float t) {
    out->x = a.x + (b.x - a.x) * t;
    out->y = a.y + (b.y - a.y) * t;
    out->z = a.z + (b.z - a.z) * t;
    return out;
}

// ---- The track ----------------------------------------------------------------------------

int32_t TrainTrack::PathCount() const { return Land::GetPathCount(); }
LandPath* TrainTrack::Path(int32_t index) const { return Land::GetPath(index); }
// An index out of range gives null, which FindTrackPath takes for a path end without a junction.
ActionPoint* TrainTrack::Junction(int32_t index) const {
    return index >= 0 && index < Land::GetJunctionCount() ? Land::GetJunction(index) : nullptr;
}

// Adds up every rail path in the land, whether or not a junction joins it to the others.
float TrainTrack::Length() const {
    float total = 0.0f;
    for (int32_t i = 0; i < PathCount(); ++i) {
        const LandPath* p = Path(i);
        if (p != nullptr && p->m_Type == kRailType) total += p->m_Length;
    }
    return total;
}

// Walks from the first rail path and returns the one that holds the distance, with the length of
// all paths before it in start. With paths of 100, 80 and 50, a distance of 150 gives the second
// and a start of 100; exactly 100 still gives the first. Without rails the answer is null and
// start is 0.
LandPath* TrainTrack::FindTrackPath(float distance, float* start) const {
    LandPath* path = nullptr;
    int32_t index = 0;
    for (; index < PathCount(); ++index) {
        if (Path(index) != nullptr && Path(index)->m_Type == kRailType) {
            path = Path(index);
            break;
        }
    }
    float total = 0.0f;
    // Each path is visited once at most, so that a loop of junctions cannot hang.
    for (int32_t guard = 0; path != nullptr && total + path->m_Length < distance && guard < PathCount(); ++guard) {
        const ActionPoint* junction = Junction(path->m_EndPoint);
        LandPath* next = nullptr;
        // With no junction that joins at least two paths, the walk goes on to the next rail path
        // in index order.
        if (junction == nullptr || junction->m_JoinedCount < 2) {
            for (int32_t i = index + 1; i < PathCount(); ++i) {
                if (Path(i) != nullptr && Path(i)->m_Type == kRailType) {
                    next = Path(i);
                    index = i;
                    break;
                }
            }
        } else {
            for (int32_t slot = 0; slot < junction->m_JoinedCount; ++slot) {
                LandPath* joined = junction->GetJoinedPath(slot);
                // No break here: when more than two paths meet, the last slot holding another path
                // wins.
                if (joined != nullptr && joined != path) next = joined;
            }
            // The index follows the path, so that a later search in index order starts behind the
            // path the walk has reached.
            for (int32_t i = 0; next != nullptr && i < PathCount(); ++i) {
                if (Path(i) == next) index = i;
            }
        }
        if (next == nullptr) {
            // The end of the rails: the last path answers, and the distance runs out on it.
            break;
        }
        total += path->m_Length;
        path = next;
    }
    *start = total;
    return path;
}

// Turns a distance along the railway into a point. On false, shown is false as well and the point
// is not written.
bool TrainTrack::PositionAt(float distance, Vec3* out, bool* shown, Vec3* segmentDirection) {
    float start = 0.0f;
    LandPath* path = FindTrackPath(distance, &start);
    *shown = false;
    if (path == nullptr) return false;
    const PathGeometry* g = path->GetGeometry();
    // Interpolation needs two points and a distance for each of them; a disabled path gives no
    // place either.
    if (!path->IsEnabled() || g == nullptr || g->GetPointCount() < 2 || g->distances.size() < g->centre.size()) {
        return false;
    }
    const int32_t count = g->GetPointCount();
    int32_t segment = -1;
    // At or before the start of the rails the first segment is used, and limiting t below puts the
    // result on its first point.
    if (distance <= 0.0f) {
        segment = 0;
    } else {
        for (int32_t i = 0; i < count; ++i) {
            // The first point beyond the distance ends the segment. With points at 0, 10 and 25, a
            // start of 100 and a distance of 112, that is the third point, so the segment is 1 and
            // t is (12 - 10) / 15.
            if (g->distances[static_cast<size_t>(i)] + start > distance) {
                segment = i - 1;
                break;
            }
        }
        // Segment is -1 both before the first point and after the last; this tells the two apart.
        if (segment < 0 && g->distances[0] + start > distance) return false; // short of the path
    }
    float along = distance - start;
    if (segment < 0) {
        // Past the path's last point: the train stays at the end of the rails.
        if (!m_RanOutLogged) DebugPrint("ERROR: RAN OUT OF TRACK?\n");
        // Kept in the track, so that a train standing past the end logs the error once and not at
        // every lookup.
        m_RanOutLogged = true;
        segment = count - 2;
        // Together with the last segment this makes t equal 1, the path's last point.
        along = g->distances[static_cast<size_t>(count - 1)];
    }
    const size_t s = static_cast<size_t>(segment);
    const Vec3& a = g->centre[s];
    const Vec3& b = g->centre[s + 1];
    const float span = g->distances[s + 1] - g->distances[s];
    // Two points at the same distance would divide by zero, so the first of them is used.
    const float t = span > 0.0f ? (along - g->distances[s]) / span : 0.0f;
    Vec3Lerp(out, a, b, t < 0.0f ? 0.0f : t);
    // Follows the order of the path's points and is not normalised; a train going back must turn
    // it round.
    if (segmentDirection != nullptr) *segmentDirection = b - a;
    *shown = true;
    return true;
}

// ---- The motion ---------------------------------------------------------------------------

void TrainMotion::SetLength(float trackLength) {
    // Stops start at the far end of the track, so a station the script does not give lies at the
    // end of the rails. It must run before ReadScript, whose stations it would overwrite.
    length = trackLength;
    for (float& s : stops) s = trackLength;
}

// Closes part of the gap each step, so the change gets smaller near the target: with a gap of 10
// and a dt of 0.1 the speed moves by 1, then by 0.9, and never by less than kSnap. True comes only
// when the target is reached.
bool TrainMotion::ApproachSpeed(float dt) {
    const float gap = targetSpeed - currentSpeed;
    if (std::fabs(gap) < kSnap) {
        currentSpeed = targetSpeed;
        return true;
    }
    const float step = std::fmax(std::fabs(gap) * dt, kSnap);
    currentSpeed += gap > 0.0f ? step : -step;
    return false;
}

// Handles one phase, then moves the train by the speed which that phase left.
void TrainMotion::Step(float dt, float now) {
    switch (phase) {
    case STARTING:
        if (ApproachSpeed(dt)) phase = RUNNING;
        break;
    case RUNNING:
        if (position >= 0.0f && position <= length) {
            if (moreStops && stopIndex >= 0 && stopIndex < kMaxStops) {
                const float stop = stops[stopIndex];
                // Braking starts within stopDistance of the station on the side the train comes
                // from: for a stop at 500 and a distance of 50, past 450 going out and below 550
                // coming back.
                const bool brake = direction == 0 ? stop - stopDistance < position : stop + stopDistance > position;
                if (brake) {
                    targetSpeed = 0.0f;
                    phase = BRAKING;
                }
            }
        } else {
            // Stations count again after the turn. stopIndex is left alone, so the last station
            // served is the first on the way back.
            moreStops = 1;
            // Put just inside the track; left outside, the train would turn round again as soon as
            // it was running.
            position = position < 0.0f ? 0.1f : length - 0.1f;
            direction = direction == 0 ? 1 : 0;
            endStamp = now;
            currentSpeed = 0.0f;
            phase = AT_END;
        }
        break;
    case BRAKING:
        ApproachSpeed(dt);
        if (currentSpeed < kStopped) {
            currentSpeed = 0.0f;
            stopStamp = now;
            phase = AT_STATION;
        }
        break;
    case AT_STATION:
        // The train waits until more than dwell seconds of game time have passed since it stopped.
        if (now - dwell > stopStamp) {
            targetSpeed = speed;
            phase = STARTING;
            // Picks the next station in the direction of travel. With none left, moreStops goes to
            // 0 and the train runs through to the end of the rails, where it is set again.
            if (direction == 0 && stopIndex + 1 < stopCount) {
                ++stopIndex;
            } else if (direction != 0 && stopIndex >= 1) {
                --stopIndex;
            } else {
                moreStops = 0;
            }
        }
        break;
    case AT_END:
        // A negative endStamp counts as no wait, and the train starts at once.
        if (!(now - dwell <= endStamp && endStamp >= 0.0f)) {
            targetSpeed = speed;
            phase = STARTING;
        }
        break;
    default: break;
    }
    // Distance grows in direction 0 and shrinks in the other; the speed itself stays positive.
    position += (direction == 0 ? dt : -dt) * currentSpeed;
}

// Reads words up to the closing brace. False means that something was refused or the text ended
// early; values read before that stay in place.
bool TrainMotion::ReadScript(ScriptReader& reader) {
    bool sound = true;
    const char* token = reader.GetToken();
    if (token == nullptr || !reader.TokenIs("{")) reader.NextToken(); // the "{" is taken unchecked
    for (;;) {
        token = reader.NextToken();
        if (token == nullptr || token[0] == '\0') {
            DebugPrint("Train (ERROR): the script ends without its \"}\"\n");
            return false;
        }
        if (reader.TokenIs("}")) return sound;
        if (reader.TokenIs("SPEED")) {
            // Both are set, because a train that is starting steers by targetSpeed and takes speed
            // again only after a stop.
            speed = targetSpeed = reader.ReadFloat();
        } else if (reader.TokenIs("ENDTIME")) {
            dwell = reader.ReadFloat();
        } else if (reader.TokenIs("STOPDIST")) {
            stopDistance = reader.ReadFloat();
        } else if (reader.TokenIs("NUMSTOPS")) {
            const int n = reader.ReadInt();
            reader.NextToken(); // the word after the count is not read
            // The stations are the numbers that follow, up to the count: a count larger
            // than the script's list (a damaged file) ends at the list's end, not with a
            // read of the count's length past it. The train keeps four.
            int given = 0;
            for (; given < n; ++given) {
                const char* token = reader.NextToken();
                if (!IsNumberToken(token)) {
                    // The word that ended the list goes back, so that the outer loop reads it as
                    // the next command.
                    reader.UngetToken();
                    break;
                }
                // Further numbers are still read, or they would be taken for unknown commands, but
                // they are not stored.
                if (stopCount < kMaxStops) stops[stopCount++] = ParseDecimalFloat(token);
            }
            // Six stations given for a count of 6 still make the result false, as they do not all
            // fit; so does a list shorter than its count.
            if (given > kMaxStops || given < n) {
                DebugPrint("Train (ERROR): NUMSTOPS %d gives %d stations and the train keeps at most %d; the first %d "
                           "are kept\n",
                           n, given, kMaxStops, stopCount);
                sound = false;
            }
        } else {
            reader.Error("Train (ERROR): Unknown command");
            sound = false;
        }
    }
}

// ---- The model ----------------------------------------------------------------------------

TrainModel::TrainModel() { Disable(); }

// The sounds let go before the sample archive they play from.
TrainModel::~TrainModel() {
    m_Chuff.Stop();
    m_Chuff.Release();
    m_Second.Release();
    if (m_Samples != nullptr) SampleArchive::Release(&m_Samples);
    if (m_Archive != nullptr) ReleaseArchive(&m_Archive);
}

void TrainModel::Begin() {
    // The streams are asked for once, however often Begin is called.
    if (m_Began) return;
    m_Began = 1;
    if (GetArchiveFileSize(kModelArchive) >= 0 && g_GraphicsBank != nullptr) {
        m_Archive = g_GraphicsBank->StreamArchive(kModelArchive, -1, -1, 0);
    }
    if (g_SoundBank != nullptr) m_Samples = SoundArcBank_c::StreamArchive(g_SoundBank, kSampleArchive, 1, -1);
}

// Polled: false only while a stream is under way. A missing or failed archive answers true, so the
// game goes on without a complete train and does not wait for good.
bool TrainModel::Load() {
    if (m_Archive == nullptr) {
        DebugPrint("ERROR: MISSING TRAIN ARCHIVE!\n");
        return true;
    }
    if (m_Samples == nullptr) {
        DebugPrint("ERROR: MISSING TRAIN SOUND ARCHIVE!\n");
        return true;
    }
    if (m_Archive->GetState() == ARCHIVE_FAILED) {
        DebugPrint("ERROR: MISSING TRAIN ARCHIVE!\n");
        ReleaseArchive(&m_Archive);
        return true;
    }
    if (m_Samples->GetState() == SoundArchive::STATE_FAILED) {
        DebugPrint("ERROR: MISSING TRAIN SOUND ARCHIVE!\n");
        SampleArchive::Release(&m_Samples);
        return true;
    }
    if (!m_Archive->IsLoaded() || !m_Samples->IsLoaded()) return false;
    if (!m_ChuffBound) m_ChuffBound = m_Chuff.SetSample(m_Samples, "chuff", true) ? 1 : 0;
    // The instances are looked up and set to time 0 once; later calls must not set a moving
    // train's animation back.
    if (!m_Looked) {
        m_Looked = 1;
        m_Engine = static_cast<T_INSTANCE*>(m_Archive->GetInstance("Train", false));
        m_Wagon = static_cast<T_INSTANCE*>(m_Archive->GetInstance("Car01", false));
        if (m_Engine != nullptr) {
            m_Engine->SetAnimTime(0.0f);
            Vec3 lo, hi;
            // The length along Z sets how far behind the front the rear is looked up, and how far
            // back the wagon runs.
            if (m_Engine->GetBounds(&lo, &hi)) m_EngineLength = hi.z - lo.z;
        }
        if (m_Wagon != nullptr) m_Wagon->SetAnimTime(0.0f);
    }
    return true;
}

// One step per call: first the sounds and samples, then the model, then a wait until the archive
// has left the list.
bool TrainModel::Unload() {
    switch (m_UnloadStep) {
    case 0:
        m_Chuff.Stop();
        m_Chuff.Release();
        m_Second.Release();
        m_ChuffBound = 0;
        if (m_Samples != nullptr) SampleArchive::Release(&m_Samples);
        m_UnloadStep = 1;
        return false;
    case 1:
        // Both instances live in the archive, so the pointers are cleared before it is released
        // and Render can no longer draw them.
        m_Engine = m_Wagon = nullptr;
        if (m_Archive != nullptr) ReleaseArchive(&m_Archive);
        m_UnloadStep = 2;
        return false;
    default: return !IsArchiveListed(kModelArchive);
    }
}

bool TrainModel::Render() {
    if (!IsEnabled()) return false;
    if (m_Wagon != nullptr) m_Wagon->Draw();
    if (m_Engine != nullptr) m_Engine->Draw();
    return true;
}

void TrainModel::PlayChuff() {
    if (!m_ChuffBound) return;
    // A slot from an earlier step is kept; a new one is asked for only when there is none, and
    // with none free this step is silent.
    if (m_Chuff.GetSlot() == nullptr && !m_Chuff.AcquireSlot()) return;
    m_Chuff.SetVolume(16383);
    // Set on every call, so that the sound travels with the train.
    m_Chuff.SetPosition(GetPosition());
    m_Chuff.Play(); // a loop keeps sounding while it is played every step
}

void TrainModel::Track(TrainTrack& track, float distance, Vec3* at, bool* found) {
    bool shown = false;
    *found = track.PositionAt(distance, at, &shown);
    // Every lookup decides whether the train is drawn; no path leaves it as it was.
    if (*found || !shown) {
        if (shown) {
            Enable();
        } else {
            Disable();
        }
    }
}

// Places one vehicle with its front at the distance and returns the spacing that Place uses for
// the wagon. The spacing is 0 until the engine's length is known.
float TrainModel::PlaceVehicle(TrainTrack& track, T_INSTANCE* instance, float distance, bool engine) {
    const float gap = m_EngineLength > 0.0f ? m_EngineLength - kGap : 0.0f;
    Vec3 front, rear;
    Vec3 segment{0.0f, 0.0f, 1.0f};
    bool shown = false;
    const bool found = track.PositionAt(distance, &front, &shown, &segment);
    if (found) {
        Enable();
    } else if (!shown) {
        Disable();
    }
    if (!found) return gap;
    // The rear lies one engine length behind, against the travel: with a front at 200 and a length
    // of 20, at 180 going out and at 220 coming back. The wagon is measured with the engine's
    // length too.
    const float back = m_Direction == 0 ? distance - m_EngineLength : distance + m_EngineLength;
    bool rearFound = false;
    // This lookup also shows or hides the whole train, and as it runs after the front's it has the
    // last word.
    Track(track, back, &rear, &rearFound);
    // The segment follows the order of the path's points, so it is turned round for the way back.
    const Vec3 own = m_Direction == 0 ? segment : segment * -1.0f;
    Vec3 forward = rearFound ? front - rear : own;
    // Front and rear meet when both are held at the same end of the rails; the segment's direction
    // then keeps the train facing along the track.
    if (forward.LengthSquared() < 1e-12f) forward = own;
    const Matrix4 placed = TrainLookAt(forward, front + Vec3{0.0f, kHeight, 0.0f});
    if (engine) {
        // The object itself stands where the engine stands; for the wagon only the position is
        // noted.
        SetMatrix(placed);
    } else {
        m_WagonPosition = front;
    }
    if (instance != nullptr) {
        instance->SetMatrix(placed.m);
        instance->AdvanceAnim(States::GetStepTime());
    }
    return gap;
}

// The wagon follows behind in the direction of travel: with a spacing of 18 and the engine at 200,
// at 182 going out and at 218 coming back.
void TrainModel::Place(TrainTrack& track, float distance) {
    const float gap = PlaceVehicle(track, m_Engine, distance, true);
    PlaceVehicle(track, m_Wagon, m_Direction == 0 ? distance - gap : distance + gap, false);
}

// ---- The state ----------------------------------------------------------------------------

GSTrainState* GSTrainState::s_Current = nullptr;

namespace {
States::BaseState* MakeTrain(const GSLocalMessage& /*message*/) { return new GSTrainState; }
} // namespace

// Gives the local state manager the function that builds a train for this type.
void GSTrainState::Register() { GSLocalStateManager::SetMaker(kLocalType, &MakeTrain); }

GSTrainState::GSTrainState() : GSStagedState(0) {
    SetName("GSTrainState");
    s_Current = this;
}

GSTrainState::~GSTrainState() {
    // Needed when the state goes before Load has removed the slot, since the slot still holds a
    // pointer to this object.
    if (m_ScriptSlot >= 0) GameLoadScript::RemoveArchiveSlot(m_ScriptSlot);
    // A newer train may have taken the place already, and then it keeps it.
    if (s_Current == this) s_Current = nullptr;
}

void GSTrainState::Setup() {
    m_Train.Begin();
    GSStagedState::Setup();
    m_ScriptSlot = GameLoadScript::AddArchiveSlot(&TrainScriptHook, reinterpret_cast<intptr_t>(this));
    // Comes before Load runs the script, because SetLength would overwrite the script's stations.
    m_Motion.SetLength(m_Track->Length());
    m_LoadStep = 0;
}

// Polled: -1 while there is more to do, 0 when done. The script comes first, then the archives.
int32_t GSTrainState::Load() {
    switch (m_LoadStep) {
    case 0:
        if (m_ScriptSlot < 0 || !TrainScriptExists(kScript)) {
            DebugPrint("Train (ERROR): %s cannot be read; the train keeps its defaults\n", kScript);
            m_LoadStep = 1;
            return -1;
        }
        // Called again on each poll until it reports that the script has run.
        if (GameLoadScript::RunScript(kScript, g_DataBank, m_ScriptSlot)) m_LoadStep = 1;
        return -1;
    case 1:
        if (m_ScriptSlot >= 0) {
            // The script is read once, so the slot goes now and the destructor finds -1 and leaves
            // it alone.
            GameLoadScript::RemoveArchiveSlot(m_ScriptSlot);
            m_ScriptSlot = -1;
        }
        if (!m_Train.Load()) return -1;
        m_LoadStep = 2;
        return 0;
    default: return 0;
    }
}

int32_t GSTrainState::UpdatePlay() {
    GSGameState* game = GSGameState::GetInstance();
    if (game != nullptr && game->GetLocalStates().IsRunning(2)) m_Train.PlayChuff();
    m_Motion.Step(States::GetStepTime(), g_GameTimeSeconds);
    // Handed over before Place, which needs the direction to tell front from rear.
    m_Train.SetDirection(m_Motion.direction);
    // Without a model archive the motion still runs, but nothing is placed.
    if (m_Train.HasArchive()) m_Train.Place(*m_Track, m_Motion.position);
    return GOING_ON;
}

void GSTrainState::Draw() { m_Train.Render(); }

int32_t GSTrainState::Unload() { return m_Train.Unload() ? 0 : -1; }
