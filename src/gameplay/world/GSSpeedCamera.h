#pragma once
// Speed cameras at fixed places of the road network. Each camera is three land action
// points with the camera's number as their index: its base (id 700, where the model
// stands), its trip trigger (150) and its approach trigger (151). Passing the approach
// plays the "SPEEDTRAP" warning movie and slides in the limit text (text 248); passing
// the trip faster than 70 mph flashes the screen white, plays the camera's sound, tells
// the police and pays (mph - 70) x the current juror's speed-camera rate on line 7 of
// the bonus tally, then shows the driver's photo and the measured speed.
//
// One manager (GSSpeedCameraBonusManager::Get) owns the seven cameras, the camera
// archive "SPEEDCAMERA.ARC" (its instance "SpdCam" stands at the current camera), the
// movie in the in-game state's on-road bank, and the sample archive "SPEEDCAMERA_SND"
// (sample "Flash") in the program's sound bank. The scene's set-up loads it, the town's way in unloads it.
//
// Sequence states: 0 idle; approach 1 movie, 2 a 2 s pause, 3 the text sliding in, 4
// shown for 1.5 s, 5 sliding out, 6 idle; trip 7 the flash, 9 the photo, then 0.

#include "core/Object.h"
#include "gameplay/hud/GSSlidePanel.h"
#include "sound/Sound.h"
#include "states/flash/FlashDialog.h"
#include "states/flash/FlashData.h"

#include <cstdint>

class Archive;
class Mover;
class SampleArchive;
class T_INSTANCE;
class TextPrinter;
class TriggerEvent;
class UserData;

class GSSpeedCamera : public Object {
public:
    static constexpr int32_t kBasePoint = 700;
    static constexpr int32_t kTripPoint = 150;
    static constexpr int32_t kApproachPoint = 151;
    static constexpr float kApproachValue = 30.0f;
    static constexpr float kMphPerMetrePerSecond = 2.23704f;
    static constexpr float kLimitMph = 70.0f;
    static constexpr int32_t kGalleryCondition = 83;

    // Clears points and model, takes the number and finds the three points; the camera
    // is active (answers lookups) only when all three exist.
    bool Init(int32_t number);
    // The model takes the base point's place and its animation runs on.
    using Object::Update;
    void Update(float dt);
    bool Render() override;
    bool Enable() override;
    void Disable() override;
    // A model on a camera without one puts a map icon (kind 7) at the base; none takes
    // the icons away.
    void SetModel(T_INSTANCE* model);
    // The player's truck reached the approach: true.
    bool OnApproachEvent(const TriggerEvent& event);
    // Tells the police; for the player's truck: whether it went faster than the limit,
    // its speed in mph, the gallery's condition 83 + number, and true.
    bool OnTripEvent(const TriggerEvent& event, bool* tripped, float* mph);

    int32_t GetNumber() const { return m_Number; }
    bool IsActive() const { return m_Active != 0; }
    float GetApproachValue() const { return m_ApproachValue; }
    T_INSTANCE* GetModel() const { return m_Model; }
    UserData* GetBasePoint() const;

private:
    int32_t m_Number = 0;
    // The land's points (let go of when the land releases them).
    ObjectRef m_Base;
    ObjectRef m_Trip;
    ObjectRef m_Approach;
    uint8_t m_Active = 0;
    float m_ApproachValue = 0.0f;
    T_INSTANCE* m_Model = nullptr;
};

// The measured speed that counts up on the screen: "<n>m" centred at (319, 97).
struct SpeedReadout {
    static constexpr float kShowSeconds = 3.0f;

    int32_t value = 0;
    float time = 0.0f;
    TextPrinter* font = nullptr; // null hides it
    float scale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t shadowColour = 0xFF000000u;
    uint8_t flags = 0;

    // What shows at the readout's time: the number, the scale and the alpha; false
    // when nothing shows.
    bool Frame(int32_t* shown, float* shownScale, uint32_t* alpha) const;
    void Draw() const;
};

class GSSpeedCameraBonusManager {
public:
    static constexpr int32_t kCameras = 7;
    static constexpr uint32_t kDepth = 65423;
    static constexpr int32_t kFlashFall = 50;
    static constexpr int32_t kTallyLine = 7;
    static constexpr uint32_t kLimitText = 248;
    static constexpr int32_t kMoviePriority = 4;
    static constexpr int32_t kPhotoPriority = 10;
    static constexpr const char* kArchiveName = "SPEEDCAMERA.ARC";
    static constexpr const char* kModelName = "SpdCam";
    static constexpr const char* kMovieName = "SPEEDTRAP";
    static constexpr const char* kSampleArchive = "SPEEDCAMERA_SND";
    static constexpr const char* kFlashSample = "Flash";

    // The one manager.
    static GSSpeedCameraBonusManager& Get();

    // Polled: true once loaded, or at once without the game's on-road bank.
    bool Load();
    // Polled: true once the archives have gone.
    bool Unload();
    // The step's approach and trip triggers of the player's truck.
    void CheckAll();
    void CheckApproach();
    void CheckEvents();
    void Update(float dt);
    void Draw();
    // Active, enabled and of that number; null otherwise.
    GSSpeedCamera* FindCamera(int32_t number);
    // The count 7 (ident 14), then a word per camera (ident 15). A loaded count other
    // than 7 reads that many words and keeps at most the seven cameras' worth.
    bool Serialize();
    // The driver's photo movie of the profile's character; "" for any other.
    static const char* DriverImageName(int32_t character);

    // Over the flash: the panel away, the movie stopped; unless a chase shows itself,
    // the flash, its sound and "CameraTripped" to the police.
    void Trip();
    void StepSequence(float dt);
    void ShowPhotoMessage();

    bool IsLoaded() const { return m_Loaded != 0; }
    int32_t GetSequence() const { return m_Sequence; }
    int32_t GetFlashAlpha() const { return m_FlashAlpha; }
    GSSpeedCamera* GetCurrent() const { return m_Current; }
    GSSpeedCamera& GetCamera(int32_t i) { return m_Cameras[i]; }
    const SpeedReadout& GetReadout() const { return m_Readout; }
    GSSlidePanel& GetPanel() { return m_Panel; }
    FlashDialog& GetDialog() { return m_Dialog; }
    float GetCameraTime() const { return m_CameraTime; }
    void SetPictureDone() { m_PictureDone = 1; }
    // The loaded state without archives (tests and a game without the data): the
    // cameras found from the land, the panel and the dialog placed.
    void LoadWithoutData();
    // Everything back to not loaded at once (the program's end, tests).
    void Reset();

private:
    GSSpeedCameraBonusManager() = default;
    void FinishLoad();
    void StartApproach(GSSpeedCamera* camera);

    uint8_t m_Loaded = 0;
    uint8_t m_LoadStarted = 0;
    Archive* m_Archive = nullptr;
    T_INSTANCE* m_Model = nullptr;
    GSSpeedCamera* m_Current = nullptr;
    int32_t m_FlashAlpha = 0;
    SampleArchive* m_SampleArchive = nullptr;
    int32_t m_Sequence = 0;
    float m_Timer = 0.0f;
    float m_CameraTime = 0.0f;
    uint8_t m_PictureDone = 0;
    SpeedReadout m_Readout;
    GSSlidePanel m_Panel;
    Sound m_Flash;
    uint8_t m_FlashBound = 0;
    FlashDialog m_Dialog;
    FlashArcData m_Movie;
    GSSpeedCamera m_Cameras[kCameras];
};
