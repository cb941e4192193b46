// The video state: opens the renderer's video playback at set-up, waits for it in its
// load, ends when the video has finished or is skipped, and draws the newest picture
// in the layout its creator chose.
#include "frontend/PlayVideoState.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrVideo.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/WideScreen.h"
#include "core/DebugPrint.h"

#include <cstdio>
#include <cstring>

// Each state adds at most one here: Setup raises it, Cleanup or else the destructor lowers it, and
// m_Counted remembers whether this state's one is still in.
int32_t PlayVideoState::s_Running = 0;

namespace {
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kVideoScreenHeight = 480;
} // namespace

PlayVideoState::PlayVideoState() {
    SetName("PlayVideoState");
    InitElement(Rect().Set(0, 0, kScreenWidth, kVideoScreenHeight), DEFAULT_DEPTH);
    m_LayoutMode = LAYOUT_FULL_SCREEN;
}

PlayVideoState::PlayVideoState(const Rect& area, uint32_t depth) {
    SetName("PlayVideoState");
    InitElement(area, depth);
    m_LayoutMode = LAYOUT_NATIVE;
}

PlayVideoState::~PlayVideoState() {
    // A state deleted without its clean-up (refused by the engine) is no longer running.
    if (m_Counted) {
        --s_Running;
    }
}

void PlayVideoState::InitElement(const Rect& area, uint32_t depth) {
    // The area is the element's own rectangle: no border inside it.
    m_Element.SetBorderWidth(0);
    // The colours set here start the picture at opaque white, so the video is drawn untinted until
    // the element's colour changes.
    m_Element.SetRect(area.x, area.y, depth, area.w, area.h, true);
    m_Element.SetColour(255, 255, 255, 255, true);
    m_Element.SetColour2(0, 0, 0, 255, true);
    SetDrawInhibitor(true);
}

void PlayVideoState::SetFileName(const char* fileName) {
    // Cleared first, so a null or refused name also drops the earlier one; Setup then finds an
    // empty name and opens nothing.
    m_FileName[0] = '\0';
    if (fileName == nullptr) {
        return;
    }
    // The terminator needs a byte too: with 64 bytes, 63 characters fit and 64 are refused rather
    // than cut to the name of some other file.
    if (std::strlen(fileName) >= sizeof(m_FileName)) {
        DebugPrint("WARNING: PlayVideoState: video name too long, nothing plays: %.80s\n", fileName);
        return;
    }
    std::snprintf(m_FileName, sizeof(m_FileName), "%s", fileName);
}

void PlayVideoState::Setup() {
    // A second Setup without a Cleanup between must not count the state twice.
    if (!m_Counted) {
        ++s_Running;
        m_Counted = true;
    }
    m_Wait.Reset();
    if (m_FileName[0] != '\0') {
        GrVideoOpen(m_Bank, m_FileName, 0);
        GrVideoPlay();
        GrVideoSetMode(m_BlendMode);
    }
}

// Returns -1 to be called again and 0 once the state may go on. A finished video counts as ready,
// so one that ended early does not hold the state here; Update then ends it.
int32_t PlayVideoState::Load() {
    const WaitStatus item = GrVideoUpdate() || GrVideoFinished() ? WaitStatus::Done : WaitStatus::Busy;
    const WaitStatus status = m_Wait.Poll(m_FileName[0] != '\0' ? m_FileName : "a video", item);
    if (status == WaitStatus::Busy) {
        return -1;
    }
    if (status == WaitStatus::Failed) {
        GrVideoStop(); // it never started: it counts as finished
        return 0;
    }
    uint32_t textureWidth = 0, textureHeight = 0;
    GrVideoGetSize(&textureWidth, &textureHeight);
    // The texture may be larger than the pictures; the layout keeps the pictures' shape.
    GrVideoGetPictureSize(&m_VideoWidth, &m_VideoHeight);
    // Compared by whole-number products, so there is no rounding: 1280 x 720 gives 11520 on both
    // sides and is wide, 640 x 480 gives 5760 against 7680 and is not. The zero test keeps an
    // unknown size, 0 x 0, from passing as wide.
    m_Wide = m_VideoWidth != 0 && m_VideoWidth * 9 == m_VideoHeight * 16;
    return 0;
}

int32_t PlayVideoState::Update() {
    // The skip test runs on each update, before the video's own end is looked at, so its answer is
    // taken even in the update in which the video finishes.
    const bool skipped = m_SkipTest != nullptr && m_SkipTest(m_SkipArgument) != 0;
    GrVideoUpdate(); // takes the completion event
    if (skipped || GrVideoFinished()) {
        GrVideoStop();
        return 0;
    }
    return -1;
}

// Reached also when the state is asked to leave in mid-video, where Update has not stopped the
// playback.
int32_t PlayVideoState::Unload() {
    if (GrVideoUpdate()) {
        GrVideoStop();
    }
    return 0;
}

void PlayVideoState::Cleanup() {
    if (m_Counted) {
        --s_Running;
        // Tells the destructor that the count has been given back.
        m_Counted = false;
    }
}

void PlayVideoState::Control() { m_Element.Update(); }

PlayVideoState::Layout PlayVideoState::ComputeLayout(int32_t mode, const Rect& client, uint32_t vw, uint32_t vh,
                                                     bool wideDisplay) {
    Layout layout;
    layout.area = mode == LAYOUT_FULL_SCREEN ? Rect().Set(0, 0, kScreenWidth, kVideoScreenHeight) : client;
    const Rect& a = layout.area;
    const float ax = float(a.x), ay = float(a.y), aw = float(a.w), ah = float(a.h);
    const float w = float(vw), h = float(vh);
    const bool wide = vw != 0 && vw * 9 == vh * 16;
    if (mode == LAYOUT_NATIVE) {
        // Half the spare room goes on each side: 320 x 240 in an area of 640 x 480 at 0, 0 starts
        // at 160, 120. A picture larger than the area gets a negative margin and sticks out
        // equally on both sides.
        layout.x0 = ax + (aw - w) / 2.0f;
        layout.y0 = ay + (ah - h) / 2.0f;
        layout.x1 = layout.x0 + w;
        layout.y1 = layout.y0 + h;
    } else if (mode == LAYOUT_STRETCH) {
        layout.x0 = ax;
        layout.y0 = ay;
        layout.x1 = ax + aw;
        layout.y1 = ay + ah;
    } else if (mode == LAYOUT_FULL_SCREEN && wide && wideDisplay) {
        // x0 and y0 keep their default of 0, so the picture covers the whole screen without bars.
        layout.x1 = float(kScreenWidth);
        layout.y1 = float(kVideoScreenHeight);
    } else {
        // Fitted, keeping the picture's shape, in bars of the second colour.
        layout.bars = true;
        // An unknown picture size or an empty area gives a rectangle of no size, which also keeps
        // the divisions below from dividing by zero.
        if (vw == 0 || vh == 0 || a.w <= 0 || a.h <= 0) {
            layout.x0 = layout.x1 = ax;
            layout.y0 = layout.y1 = ay;
        } else if (aw * h / ah < w) {
            // The picture is wider in shape than the area, so the width is filled: for 1280 x 720
            // in 640 x 480, 640 * 720 / 480 = 960 is less than 1280, the height becomes 360 and
            // the picture runs from y 60 to 420.
            const float fitted = aw * h / w;
            layout.x0 = ax;
            layout.x1 = ax + aw;
            layout.y0 = ay + (ah - fitted) / 2.0f;
            layout.y1 = layout.y0 + fitted;
        } else {
            // Here the height is filled: 320 x 480 in 640 x 480 becomes 320 wide, from x 160 to
            // 480. An equal shape also comes here and fills the area exactly.
            const float fitted = ah * w / h;
            layout.y0 = ay;
            layout.y1 = ay + ah;
            layout.x0 = ax + (aw - fitted) / 2.0f;
            layout.x1 = layout.x0 + fitted;
        }
    }
    return layout;
}

void PlayVideoState::Draw() {
    if (!GrVideoUpdate() || GrVideoFinished()) {
        return;
    }
    // Worked out anew at each draw, so a moved element or a changed layout mode shows in the next
    // picture; GetLayout answers with the last one drawn.
    m_Layout = ComputeLayout(m_LayoutMode, m_Element.GetClientRect(), m_VideoWidth, m_VideoHeight, g_WideScreen != 0);
    const uint32_t depth = m_Element.GetDepth();
    if (m_Layout.bars) {
        const Rect& a = m_Layout.area;
        GrDrawFilledRect(a.x, a.y, int32_t(depth) - 1, a.w, a.h, m_Element.GetBorderColourARGB(), 0);
    }
    const uint32_t colour = m_Element.GetColourARGB();
    // Two opposite corners, top left and bottom right, are enough to describe the picture's
    // rectangle.
    const GrVideoCorner quad[2] = {{m_Layout.x0, m_Layout.y0, depth, colour, {}},
                                   {m_Layout.x1, m_Layout.y1, depth, colour, {}}};
    GrVideoDraw(quad);
}
