// Streaming buffers of the DirectSound stand-in: notification positions cut the
// buffer into segments queued on one source in ring order; the streaming thread waits
// for each played segment and writes it again; a source that ran dry starts again.
#include "DSoundFixture.h"
#include "platform/win32/Sync.h"

#include <cstring>

namespace stream_buffer_test {

using namespace dsoundtest;

namespace {

constexpr DWORD kSegmentBytes = 4410; // 2,205 mono frames: 50 ms
// Rendering exactly this many frames plays one segment to its end, so each call of Level() moves
// the queue on by one segment.
constexpr int kSegmentFrames = 2205;

// Each test starts with a stopped buffer of 13,230 bytes, cut into three equal segments by its
// notification positions.
struct StreamBuffers : DSoundFixture {
    IDirectSoundBuffer* buffer = nullptr;
    IDirectSoundNotify* notify = nullptr;

    void SetUp() override {
        DSoundFixture::SetUp();
        WAVEFORMATEX format = Mono16();
        DSBUFFERDESC d{};
        d.dwSize = sizeof(d);
        d.dwFlags = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCSOFTWARE;
        d.dwBufferBytes = 3 * kSegmentBytes;
        d.lpwfxFormat = &format;
        ASSERT_EQ(device->CreateSoundBuffer(&d, &buffer, nullptr), DS_OK);
        owned.push_back(buffer);
        notify = Query<IDirectSoundNotify>(buffer, IID_IDirectSoundNotify);
        DSBPOSITIONNOTIFY positions[3];
        for (DWORD k = 0; k < 3; ++k) {
            // A position names the last byte of its segment: 4409, 8819 and 13229, the last being
            // the final byte of the buffer. With a null event, the segment is reported through
            // WaitForNotification alone.
            positions[k] = {kSegmentBytes * (k + 1) - 1, nullptr};
        }
        ASSERT_EQ(notify->SetNotificationPositions(3, positions), DS_OK);
    }
    // Segment k as a constant level.
    HRESULT Write(DWORD k, int16_t level) {
        void* part = nullptr;
        DWORD bytes = 0;
        // With k below 3 the range ends within the buffer and never wraps, so the second pointer
        // and size can be null.
        EXPECT_EQ(buffer->Lock(k * kSegmentBytes, kSegmentBytes, &part, &bytes, nullptr, nullptr, 0), DS_OK);
        EXPECT_EQ(bytes, kSegmentBytes);
        for (DWORD i = 0; i < bytes / 2; ++i) {
            memcpy(static_cast<uint8_t*>(part) + 2 * i, &level, 2);
        }
        // Unlock's result goes back to the caller, because this is where a segment that is still
        // queued is refused; the lock itself succeeds.
        return buffer->Unlock(part, bytes, nullptr, 0);
    }
    // The mean of the left channel over a segment's frames (skipping the edges).
    static float Level() {
        std::vector<float> mix(2 * kSegmentFrames);
        // Rendering moves playback on, so a bare call of Level() also serves to play a segment
        // when its result is not needed.
        EXPECT_TRUE(DirectSoundRenderLoopback(mix.data(), kSegmentFrames));
        double sum = 0.0;
        // Leaving out 100 frames at each end averages 2,005 frames, so a ramp or a neighbouring
        // segment at the border does not shift the mean. The mix is interleaved stereo, hence the
        // index 2 * i.
        for (int i = 100; i < kSegmentFrames - 100; ++i) {
            sum += mix[2 * i];
        }
        return static_cast<float>(sum / (kSegmentFrames - 200));
    }
};

} // namespace

TEST_F(StreamBuffers, PositionsMustCutTheBufferIntoWholeFrameSegments) {
    const DSBPOSITIONNOTIFY falling[2] = {{9000, nullptr}, {4409, nullptr}};
    // 8819 ends the second segment, which leaves bytes 8820 to 13229 outside any segment.
    const DSBPOSITIONNOTIFY short_[2] = {{4409, nullptr}, {8819, nullptr}};
    // Ending at byte 4408 would make a segment of 4,409 bytes, half a sample short of a whole
    // 2-byte frame.
    const DSBPOSITIONNOTIFY halfFrame[2] = {{4408, nullptr}, {3 * kSegmentBytes - 1, nullptr}};
    EXPECT_EQ(notify->SetNotificationPositions(2, falling), DSERR_INVALIDPARAM);
    EXPECT_EQ(notify->SetNotificationPositions(2, short_), DSERR_INVALIDPARAM) << "the last must end the buffer";
    EXPECT_EQ(notify->SetNotificationPositions(2, halfFrame), DSERR_INVALIDPARAM);
    EXPECT_EQ(notify->SetNotificationPositions(0, falling), DSERR_INVALIDPARAM);
    // The array has two entries, so a count of 9 has to be refused before a third is read.
    EXPECT_EQ(notify->SetNotificationPositions(9, falling), DSERR_INVALIDPARAM);
    ASSERT_EQ(Write(0, 1000), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The same positions gave DSERR_INVALIDPARAM while stopped; the different code shows that the
    // playing state is checked first.
    EXPECT_EQ(notify->SetNotificationPositions(2, short_), DSERR_INVALIDCALL) << "not while playing";
}

TEST_F(StreamBuffers, SegmentsPlayInOrderAndEachIsReportedOnceWhenPlayed) {
    for (DWORD k = 0; k < 3; ++k) {
        // Levels of 1000, 2000 and 3000 let the ratio to the first mix tell which segment is
        // heard, whatever gain the mixer applies.
        ASSERT_EQ(Write(k, static_cast<int16_t>(1000 * (k + 1))), DS_OK);
    }
    EXPECT_EQ(Info(buffer).queuedSegments, 0) << "nothing is queued before Play";
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_TIMEOUT);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    DirectSoundSourceInfo info = Info(buffer);
    EXPECT_TRUE(info.streaming);
    EXPECT_TRUE(info.playing);
    EXPECT_EQ(info.queuedSegments, 3);
    // The reported size is that of one segment, 4,410 bytes, not of the whole buffer.
    EXPECT_EQ(info.bufferBytes, static_cast<int>(kSegmentBytes));
    const float first = Level();
    EXPECT_GT(first, 0.0f);
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 0);
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_TIMEOUT) << "reported once";
    // Taking the notification is what removes the played segment from the queue, so the count
    // drops from 3 to 2.
    EXPECT_EQ(Info(buffer).queuedSegments, 2);
    EXPECT_EQ(buffer->Lock(kSegmentBytes, kSegmentBytes, nullptr, nullptr, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(Write(1, 7000), DSERR_INVALIDCALL) << "a queued segment cannot be written";
    EXPECT_NEAR(Level() / first, 2.0f, 0.05f) << "segment 1 still holds what it held";
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 1);
    // Segments 0 and 1 have been taken back, leaving only 2 queued; this write brings the count
    // back to 2 and is heard after segment 2.
    ASSERT_EQ(Write(0, 4000), DS_OK) << "a played segment is written again and queued behind the others";
    EXPECT_EQ(Info(buffer).queuedSegments, 2);
    EXPECT_NEAR(Level() / first, 3.0f, 0.05f);
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 2);
    EXPECT_NEAR(Level() / first, 4.0f, 0.05f);
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 0);
}

TEST_F(StreamBuffers, ASourceThatRanDryStartsAgainWhenTheNextSegmentIsWritten) {
    for (DWORD k = 0; k < 3; ++k) {
        ASSERT_EQ(Write(k, 1000), DS_OK);
    }
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    Level();
    Level();
    Level();
    // Three mixes use up the three segments; this fourth one finds nothing queued, and the source
    // stops.
    Level();
    EXPECT_FALSE(Info(buffer).playing) << "every queued segment played";
    DWORD status = 0;
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_TRUE(status & DSBSTATUS_PLAYING) << "the buffer itself still plays";
    // No wait was made during the four mixes, so the reports have piled up and come out one per
    // call, oldest first.
    for (DWORD k = 0; k < 3; ++k) {
        EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + k);
    }
    // No second Play is needed: the buffer still counts as playing, so the write itself restarts
    // the source.
    ASSERT_EQ(Write(0, 2000), DS_OK);
    EXPECT_TRUE(Info(buffer).playing);
    EXPECT_GT(Level(), 0.0f);
}

TEST_F(StreamBuffers, ASegmentNotWrittenAgainPlaysWhatItHeldInRingOrder) {
    for (DWORD k = 0; k < 3; ++k) {
        ASSERT_EQ(Write(k, static_cast<int16_t>(1000 * (k + 1))), DS_OK);
    }
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    const float first = Level();
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 0); // segment 0 is not written again
    Level();
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 1);
    // Only segment 2 is queued at this point. Queueing 1 straight behind it would break the ring
    // order, so the old segment 0 goes in between, and the mixes that follow give 3, 1 and 5 times
    // the first level.
    ASSERT_EQ(Write(1, 5000), DS_OK);
    EXPECT_EQ(Info(buffer).queuedSegments, 3) << "2, then the old 0, then the new 1";
    EXPECT_NEAR(Level() / first, 3.0f, 0.05f);
    EXPECT_NEAR(Level() / first, 1.0f, 0.05f);
    EXPECT_NEAR(Level() / first, 5.0f, 0.05f);
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 0);
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 1);
}

TEST_F(StreamBuffers, AWaitWithoutAMixTimesOutAndPositionEventsAreSet) {
    HANDLE events[3];
    DSBPOSITIONNOTIFY positions[3];
    for (DWORD k = 0; k < 3; ++k) {
        // Auto-reset and initially unset, so a successful wait on an event also clears it.
        events[k] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        positions[k] = {kSegmentBytes * (k + 1) - 1, events[k]};
    }
    ASSERT_EQ(notify->SetNotificationPositions(3, positions), DS_OK);
    for (DWORD k = 0; k < 3; ++k) {
        ASSERT_EQ(Write(k, 1000), DS_OK);
    }
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Playback advances only when the test renders, so real time passing does not complete a
    // segment.
    EXPECT_EQ(notify->WaitForNotification(25), WAIT_TIMEOUT) << "nothing mixes";
    Level();
    EXPECT_EQ(notify->WaitForNotification(25), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(events[1], 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // Stop keeps the queue; a new position drops it.
    ASSERT_EQ(buffer->Stop(), DS_OK);
    EXPECT_TRUE(Info(buffer).paused);
    EXPECT_EQ(Info(buffer).queuedSegments, 2);
    ASSERT_EQ(buffer->SetCurrentPosition(0), DS_OK);
    EXPECT_EQ(Info(buffer).queuedSegments, 0);
    for (HANDLE e : events) {
        CloseHandle(e); // nothing waits for a notification any more
    }
}

// A source runs dry while played segments still wait to be taken back: the next
// segment written plays at once, the played ones are not heard again, and each is
// still reported once, in order.
TEST_F(StreamBuffers, ASourceThatRanDryDoesNotReplayWhatWasNotTakenBack) {
    for (DWORD k = 0; k < 3; ++k) {
        ASSERT_EQ(Write(k, static_cast<int16_t>(1000 * (k + 1))), DS_OK);
    }
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    const float first = Level();
    Level();
    Level();
    EXPECT_NEAR(Level(), 0.0f, 0.01f) << "ran dry";
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 0); // 1 and 2 wait
    ASSERT_EQ(Write(0, 4000), DS_OK);
    // A source restarted from the head of its queue would replay segment 1 and give a ratio of 2
    // here.
    EXPECT_NEAR(Level() / first, 4.0f, 0.05f);
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 0);
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_TIMEOUT);
}

// The play cursor: the next byte to be heard, in ring order; it stands where the
// queue ends once every queued segment has been played.
TEST_F(StreamBuffers, ThePlayCursorFollowsTheMix) {
    for (DWORD k = 0; k < 2; ++k) {
        ASSERT_EQ(Write(k, 1000), DS_OK);
    }
    // Starting from 1 shows that the call really stores the 0.
    DWORD play = 1, write = 1;
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(buffer->GetCurrentPosition(nullptr, &write), DSERR_INVALIDPARAM);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    std::vector<float> mix(2 * 2000);
    ASSERT_TRUE(DirectSoundRenderLoopback(mix.data(), 1000));
    ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    // 1,000 mono frames of 2 bytes each.
    EXPECT_EQ(play, 2000u);
    ASSERT_TRUE(DirectSoundRenderLoopback(mix.data(), 1500));
    ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    // 2,500 frames are 5,000 bytes, which is 590 bytes into segment 1.
    EXPECT_EQ(play, 5000u) << "into segment 1, before segment 0 is taken back";
    EXPECT_EQ(notify->WaitForNotification(0), WAIT_OBJECT_0 + 0);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    // Taking segment 0 back shortens the queue, so the cursor must count the removed 4,410 bytes
    // or it would jump back to 590.
    EXPECT_EQ(play, 5000u) << "and after";
    // The two written segments hold 4,410 frames and 2,500 have been played, so 2,000 more run
    // past the end. The cursor stops at 8820 instead of reaching 9000.
    ASSERT_TRUE(DirectSoundRenderLoopback(mix.data(), 2000)); // 910 frames were left
    ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 2 * kSegmentBytes) << "ran dry at the end of segment 1";
    ASSERT_EQ(buffer->Stop(), DS_OK);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 2 * kSegmentBytes);
}

} // namespace stream_buffer_test
