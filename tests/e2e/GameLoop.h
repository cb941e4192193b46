#pragma once
// The whole game (CGVX through AfxWinMain) started from a test's own game tree, with a
// callback on each platform frame and a safety net that ends a run gone astray. The
// fixture resets what one run leaves behind (the game clocks, the quit flag, the frame
// counter, a pending fatal message) before each test.

#include "GameTree.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>

class GameLoopTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies folders of the assembled demo game tree (such as "pc/data") into the test's tree.
    void CopyFromGameTree(std::initializer_list<const char*> folders);
    // The counters read a fake clock that starts at 1 s and moves on 1 µs at each
    // reading (so that no wait spins for ever) and `perFrameNs` before each frame's
    // callback, so that the frames' times do not depend on how fast the machine is.
    void UseFakeClock(uint64_t perFrameNs = 0);
    // Changes how far the fake clock moves before each frame from the next frame on (a run
    // that passes quickly through a stretch it does not look at closely).
    void SetFramePace(uint64_t perFrameNs) { m_PerFrameNs = perFrameNs; }
    // Sound on the loopback device (44.1 kHz) until the test ends, so that sounds that
    // pace a screen advance with the frames: call MixOneFrame in onFrame.
    void UseLoopbackSound();
    // Mixes one fixed step's worth (1/60 s) of the loopback device.
    static void MixOneFrame();
    // Moves the fake clock on.
    static void AdvanceClock(uint64_t ns);
    // Runs the application until it quits; returns its exit code. Each run starts as a
    // new process would: no quit asked, frames counted from 1, the clocks and any
    // fatal message reset (the documents folder and the fake clock's time stay).
    int RunApp();
    // What the renderer's last frame presented. Only for a run that draws its pictures
    // (DrawPictures); elsewhere the call fails the test.
    static TestImage Presented();
    // A run reads no picture unless it asks for them with this (before RunApp): without
    // it the game draws each frame through the renderer and the device's checks, but the
    // software rasterizer, most of a run's time, fills no pixel. GV_DRAW_PICTURES=1 in
    // the environment (or a GV_DUMP_FRAMES folder) draws every run's pictures.
    void DrawPictures();
    // For tests that drive the front end's top state by itself: once the boot has opened
    // the title screen, the title is asked to leave. True from the frame on which the
    // title has gone (the world is loaded by then); false before.
    bool TitleSentAway();
    // Sets onFrame to call `perFrame` on each frame from the one on which the boot's
    // title has gone (see TitleSentAway), counted from 1 there: the test's own work then
    // never meets the logos, the title or a load step of the top state, however far a
    // busy machine has got with them (a real clock runs up to ten steps a frame).
    void OnFramesAfterBoot(std::function<void(uint32_t)> perFrame);

    GameTree tree;
    // Called on each platform frame with the frame's number, counted from 1.
    std::function<void(uint32_t)> onFrame;
    uint32_t frames = 0;
    // Past this frame the run is told to quit: no test here needs that many.
    uint32_t lastFrame = 600;

private:
    static void FrameHook(void* self);
    void ResetForRun();
    bool m_FakeClock = false;
    bool m_Loopback = false;
    bool m_TitleSeen = false;
    uint64_t m_PerFrameNs = 0;
};
