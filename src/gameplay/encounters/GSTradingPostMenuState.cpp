/*
 * Shows a strip with a single slider and turns its button presses into broadcasts to the trading
 * post, which does the actual opening and leaving. A press enters through OnMessage, and OnSelect
 * picks the text from the slider's current entry. Setup reads the town's name and missions once,
 * so both stay fixed while this menu lives. The strip's list and the slider hold pointers into
 * this object, which decides the order of Cleanup.
 */
#include "gameplay/encounters/GSTradingPostMenuState.h"

#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "shell/GameClock.h"
#include "states/GSMessage.h"
#include "states/gui/MenuItem.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuSlider.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

namespace {

constexpr int32_t kSoundCancel = 0;
constexpr int32_t kSoundSelect = 1;
constexpr int32_t kSoundError = 4;
// The heading: yellow letters outlined in dark brown at twice the medium font's size,
// shrunk to fit the logo less a margin on each side.
constexpr uint32_t kHeadingColour = 0xFFFAD21Eu;
// The top byte of this and of the heading colour is not used as written: DrawHeading puts the
// logo's alpha in its place.
constexpr uint32_t kHeadingOutline = 0xFF281400u;
constexpr float kHeadingScale = 2.0f;
constexpr int32_t kHeadingMargin = 12;

} // namespace

GSTradingPostMenuState::GSTradingPostMenuState(int32_t selection) : m_Selection(selection) {
    SetName(kStateName);
    // The selection becomes the slider's starting index, so a value outside 0 to 3 falls back to
    // the shop.
    if (m_Selection < 0 || m_Selection >= ENTRY_COUNT) m_Selection = SHOP;
}

GSTradingPostMenuState::~GSTradingPostMenuState() = default;

void GSTradingPostMenuState::Setup() {
    if (GSTopState* top = GSTopState::Instance()) top->EnableButtonPrompts();
    SetLogoName(kLogoName);
    GSMenuState::Setup();
    m_Strip.SetAlignment(1, 4);
    m_Strip.SetPosition(320, 470, true);
    m_Strip.SetDepth(65336);
    AttachDialog(&m_Strip, 0);
    m_Strip.GetFrame().ShapeWide();
    m_Strip.SetMargins(10, 10);
    for (int32_t i = 0; i < ENTRY_COUNT; ++i) {
        char16_t wide[64] = {};
        text::Get(kEntryTexts[i]).ToWide(wide, 64);
        m_Texts[i] = wide;
        // The slider is handed these raw pointers, so the strings in m_Texts must not change while
        // it exists.
        m_Values[i] = m_Texts[i].c_str();
    }
    m_Slider = std::make_unique<MenuSlider>(u"", m_Values, ENTRY_COUNT, m_Selection, true);
    m_Slider->SetWidth(40, true);
    m_Strip.GetItemList().Resize(1);
    // The state owns the slider: the list only lists it.
    m_Strip.GetItemList().AddItem(m_Slider.get(), true);
    m_Strip.SetOption(0, 1);
    m_Strip.SetOption(1, 1);
    m_Strip.ActivateFocusGroup();
    m_Strip.Show();
    PlayerProfile* profile = g_PlayerProfile;
    const Location* here = profile ? profile->GetCareer().m_CurrentLocation : nullptr;
    m_MissionHere = g_GameWorld && here && g_GameWorld->HasAvailableMissionAt(here) ? 1 : 0;
    m_HeadingTextId = here != nullptr && here->m_NameId > 0 ? here->m_NameId : 0;
}

// The base class is called every time, but the icon only until it has loaded; 0 needs both.
int32_t GSTradingPostMenuState::Load() {
    const int32_t base = GSMenuState::Load();
    if (!m_IconLoaded) m_IconLoaded = m_HelpIcon.Load();
    return base == 0 && m_IconLoaded ? 0 : -1;
}

// Before Setup and after Cleanup there is no slider, and the selection given to the constructor
// answers instead.
int32_t GSTradingPostMenuState::GetEntry() const { return m_Slider ? m_Slider->GetValue() : m_Selection; }

int32_t GSTradingPostMenuState::Update() {
    const bool settled = m_Slider && m_Slider->IsSettled();
    if (m_MissionHere) m_HelpIcon.SetShown(settled && GetEntry() == BAR, GetTimer());
    GSTopState* top = GSTopState::Instance();
    const bool covered = top && (top->IsFadedOut() || top->IsLoadScreenRequested());
    // The tip waits until the slider rests and no fade or load screen covers the menu. The flag is
    // set before the attempt, so each menu tries once, whether or not the tip opens.
    if (!m_FirstTipShown && settled && !covered) {
        m_FirstTipShown = 1;
        if (g_GameWorld != nullptr) g_GameWorld->m_TipControl.ShowTip(kFirstTip, nullptr, this);
    }
    return GSMenuState::Update();
}

void GSTradingPostMenuState::DrawHeading() {
    MenuAnimImage& logo = GetLogo();
    if (m_HeadingTextId <= 0 || !LogoImageSet() || logo.scaleX <= 0.05f) return;
    const lstring& name = text::Get(uint32_t(m_HeadingTextId));
    OutlinedFont& font = OutlinedFont::Medium();
    const uint32_t alpha = logo.GetCurrentColour() >> 24;
    TextStyle style;
    // The logo's alpha replaces the top byte: at half fade, 0x80, the letters become 0x80FAD21E.
    style.Init((kHeadingColour & 0x00FFFFFFu) | alpha << 24, TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE,
               kHeadingScale, 0xFF00u);
    style.shadowColour = (kHeadingOutline & 0x00FFFFFFu) | alpha << 24;
    font.UseStyle(&style);
    const int32_t room = int32_t(logo.GetWidth()) - 2 * kHeadingMargin;
    const int32_t width = font.GetWidth(name);
    // The width was measured at scale 2, so the scale shrinks in proportion. On a logo 300 wide
    // the room is 276, and a name 345 wide gets 2 * 276 / 345 = 1.6; with the logo at half size
    // the next line makes that 0.8.
    if (width > room && width > 0 && room > 0) style.scale = kHeadingScale * float(room) / float(width);
    style.scale *= logo.scaleX;
    // A band wider than the logo about its centre, so that the pop's overshoot never
    // wraps the name.
    const Rect client = logo.GetClientRect();
    Rect band = client;
    band.x = client.x + client.w / 2 - 320;
    band.w = 640;
    TextSize size{};
    font.Draw(&size, name, band, logo.GetDepth() + 1);
    // The style is a local of this function, so the shared font must not be left pointing at it.
    font.UseStyle(nullptr);
}

void GSTradingPostMenuState::Draw() {
    GSMenuState::Draw();
    DrawHeading();
    if (m_MissionHere && m_Slider && m_Slider->IsSettled()) m_HelpIcon.Draw(m_Slider->GetClientRect(), kHelpDepth);
}

int32_t GSTradingPostMenuState::Unload() {
    const int32_t base = GSMenuState::Unload();
    // Both unloads run before the results are combined, so a busy base class does not hold up the
    // icon.
    const bool icon = m_HelpIcon.Unload();
    return base == 0 && icon ? 0 : -1;
}

void GSTradingPostMenuState::Cleanup() {
    if (GSTopState* top = GSTopState::Instance()) top->DisableButtonPrompts();
    m_Strip.DeactivateFocusGroup();
    m_Strip.GetItemList().Clear(true);
    DetachDialog();
    // Freed only after the list has been cleared and the dialog detached, since the list refers to
    // the slider without owning it.
    m_Slider.reset();
    GSMenuState::Cleanup();
}

void GSTradingPostMenuState::OnMessage(States::GSMessage* message) {
    // The strip's button presses: select and back.
    if (message != nullptr && message->fromMenu && message->code == MENU_PRESSED &&
        (message->itemId == MenuPanel::ID_SELECT || message->itemId == MenuPanel::ID_BACK)) {
        OnSelect(static_cast<int32_t>(message->itemId));
        return;
    }
    GSMenuState::OnMessage(message);
}

void GSTradingPostMenuState::Post(const char* text, int32_t sound) {
    Broadcast(GSTradingPost::kStateName, text, 0);
    FESounds::Play(sound, 0.0f);
}

// Back acts like LEAVE whatever entry is showing, but with the cancel sound. When LEAVE is locked,
// back does nothing and stays silent, while select plays the error sound.
void GSTradingPostMenuState::OnSelect(int32_t code) {
    const bool leaveLocked = m_Slider && m_Slider->IsValueLocked(LEAVE);
    if (code == kBackCode) {
        if (!leaveLocked) Post("EXIT:LEAVE", kSoundCancel);
        return;
    }
    if (code != kSelectCode) return;
    switch (GetEntry()) {
    case SHOP: Post("EXIT:SHOP", kSoundSelect); break;
    case BAR: Post("EXIT:BAR", kSoundSelect); break;
    case LEAVE:
        if (leaveLocked) {
            FESounds::Play(kSoundError, 0.0f);
        } else {
            Post("EXIT:LEAVE", kSoundSelect);
        }
        break;
    case QUIT: Post("EXIT:QUIT", kSoundSelect); break;
    default: break;
    }
}
