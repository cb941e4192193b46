/*
 * Holds the steps that carousel screens share. SetupScreen asks for one picture archive,
 * ImagesSettled is polled while it loads, and UpdateScreen and DrawScreen serve the running
 * screen. Stop then releases the pictures, Unload polls until they are gone, and Cleanup empties
 * the strips. One wait object covers both the load and the unload, so it is reset before each.
 */
#include "frontend/CarouselMenuState.h"

#include "core/DataBanks.h"
#include "frontend/GlobalTopState.h"
#include "states/GSMessage.h"

#include <cstdio>
#include <cstring>

CarouselMenuState::CarouselMenuState() = default;

CarouselMenuState::~CarouselMenuState() { images.ReleaseAll(); }

void CarouselMenuState::SetupScreen(const char* archiveName) {
    if (GSTopState* top = GSTopState::Instance()) {
        top->EnableButtonPrompts();
        // Remembers that the prompts really were enabled, so Cleanup gives them back once, and not
        // at all if there was no top state here.
        promptsEnabled = true;
    }
    SetControlInhibitor(true);
    SetDrawInhibitor(false);
    backdrop.Show();
    std::snprintf(archive, sizeof archive, "%s", archiveName ? archiveName : "");
    images.SetCapacity(1);
    images.Add(IMAGE_LIST_ID, g_GraphicsBank, archive, false);
    wait.Reset();
}

bool CarouselMenuState::ImagesSettled() {
    images.Update();
    // Any result but Busy counts as settled, so true does not prove that the pictures are ready.
    return wait.Poll(archive, WaitStatusOf(images.IsReady(IMAGE_LIST_ID))) != WaitStatus::Busy;
}

void CarouselMenuState::UpdateScreen() {
    backdrop.Update();
    if (GSTopState* top = GSTopState::Instance()) {
        top->AddButtonPrompt(28, kSelectTextId);
        top->AddButtonPrompt(29, kBackTextId);
    }
}

bool CarouselMenuState::DrawScreen() {
    backdrop.DrawAll();
    if (HasActiveChild()) return false;
    GSMenuState::Draw();
    titleStrip.Draw();
    titleStrip.DrawItems();
    return true;
}

void CarouselMenuState::OnMessage(States::GSMessage* message) {
    if (message != nullptr && std::strcmp(message->text, "EXIT") == 0) LeaveState();
}

void CarouselMenuState::Stop() {
    GSMenuState::Stop();
    images.ReleaseAll();
    wait.Reset();
}

int32_t CarouselMenuState::Unload() {
    images.Update();
    // An idle list ends the wait at once; otherwise only the backstop does, and unloading then
    // goes on with the list still not idle.
    if (!images.AllIdle() && wait.Poll(archive, WaitStatus::Busy) == WaitStatus::Busy) return -1;
    return GSMenuState::Unload();
}

void CarouselMenuState::Cleanup() {
    GSMenuState::Cleanup();
    carouselStrip.DeactivateFocusGroup();
    carouselStrip.GetItemList().Clear(true);
    titleStrip.GetItemList().Clear(true);
    DetachDialog();
    if (promptsEnabled) {
        if (GSTopState* top = GSTopState::Instance()) top->DisableButtonPrompts();
        promptsEnabled = false;
    }
}
