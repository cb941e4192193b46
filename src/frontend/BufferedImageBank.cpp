/*
 * Runs a slide show from a list of archives, streaming the next picture while the current one
 * fades in, holds and fades out. Start makes a private bank with room for two pictures and
 * requests the first; Update then steps the phases, and in SWAP the loaded next picture becomes
 * the current one. A failure sets m_Failed, which stops Update and makes IsFirstLoaded and
 * IsFinished answer true, so that a waiting caller moves on. The list is read again during the
 * show and must stay valid. Release is polled until it answers true.
 */
#include "frontend/BufferedImageBank.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "shell/GameClock.h"

#include <cstring>

BufferedImageBank::~BufferedImageBank() {
    ReleasePicture(m_Current);
    ReleasePicture(m_Next);
    if (m_Bank) {
        // Unlike Release, the destructor cannot wait for the pictures to leave, so it asks for
        // release at once just when the bank is already empty.
        m_Bank->SetReleaseAtOnce(m_Bank->IsEmpty());
        T_ARCBANK::Release(&m_Bank);
    }
}

void BufferedImageBank::Start(T_ARCBANK* bank, const char* const* list, bool loop, float hold, float fade) {
    m_List = list;
    m_Loop = loop;
    m_Hold = hold;
    // The fade time is split between the two ends: 1.0 gives 0.5 in and 0.5 out.
    m_Fade = fade * 0.5f;
    m_Count = 0;
    m_Failed = false;
    while (list && list[m_Count]) {
        ++m_Count;
    }
    if (m_Count == 0 || bank == nullptr) {
        return;
    }
    int32_t largest = 0;
    for (int32_t i = 0; i < m_Count; ++i) {
        const int32_t slots = T_ARCBANK::SlotsForArchive(list[i], bank, false);
        largest = slots > largest ? slots : largest;
    }
    if (largest < 1) {
        DebugPrint("ERROR: BufferedImageBank: none of the %d pictures is there\n", m_Count);
        m_Failed = true;
        return;
    }
    // Twice the largest picture lets any two neighbours fit together: pictures of 3, 5 and 4 slots
    // give a bank of 10.
    m_Bank = T_ARCBANK::CreateSubBank(bank, largest * 2, "BufferedImageBank");
    if (m_Bank == nullptr || !m_Bank->SetMemoryKind(2) || !m_Bank->Allocate(largest * 2, bank->GetSlotSize(), 0)) {
        DebugPrint("ERROR: BufferedImageBank: no bank of %d slots\n", largest * 2);
        if (m_Bank) {
            m_Bank->SetReleaseAtOnce(true);
            T_ARCBANK::Release(&m_Bank);
        }
        m_Failed = true;
        return;
    }
    m_Current.name = list[0];
    m_Current.archive = m_Bank->StreamArchive(list[0], -1, -1, 0);
    if (m_Current.archive == nullptr) {
        Fail(m_Current);
    }
    m_NextIndex = 1;
    m_Phase = FADE_IN;
    m_Alpha = 0.0f;
    m_Timer = 0.0f;
}

void BufferedImageBank::Fail(const Picture& picture) {
    DebugPrint("ERROR: BufferedImageBank: picture %s did not load; the show stops\n",
               picture.name ? picture.name : "?");
    m_Failed = true;
}

void BufferedImageBank::ReleasePicture(Picture& picture) {
    if (picture.archive) {
        ReleaseArchive(&picture.archive);
    }
    // The image came out of the archive, so its pointer must go too; a null image also tells
    // Update that a picture is not set up yet.
    picture = Picture{};
}

void BufferedImageBank::StreamNext() {
    if (m_LettingGo[0] != '\0') {
        // The bank holds two pictures: the next waits until the old one has gone.
        if (IsArchiveListed(m_LettingGo)) {
            return;
        }
        m_LettingGo[0] = '\0';
    }
    // One picture is requested ahead at a time; an index at m_Count means the list is used up.
    if (m_Next.archive != nullptr || m_NextIndex >= m_Count) {
        return;
    }
    m_Next.name = m_List[m_NextIndex];
    m_Next.archive = m_Bank->StreamArchive(m_Next.name, -1, -1, 0);
    if (m_Next.archive == nullptr) {
        Fail(m_Next);
        return;
    }
    // With three pictures the index goes 1, 2, 3; looping turns the 3 into 0, otherwise it stays
    // and ends the streaming.
    if (++m_NextIndex >= m_Count && m_Loop) {
        m_NextIndex = 0;
    }
}

void BufferedImageBank::Update() {
    if (m_Current.archive == nullptr || m_Failed) {
        return;
    }
    if (m_Current.image == nullptr) {
        if (m_Current.archive->GetState() == ARCHIVE_FAILED) {
            Fail(m_Current);
            return;
        }
        if (!m_Current.archive->IsLoaded()) {
            m_Alpha = 0.0f;
            m_Timer = 0.0f;
            return;
        }
        m_Current.image = static_cast<Sprite2D*>(m_Current.archive->GetNthOfType(0, 1));
        if (m_Current.image == nullptr) {
            Fail(m_Current);
            return;
        }
        // Starting one step in makes the first visible frame non-black: with m_Fade 0.5 and a step
        // of 0.1 the alpha begins at 0.2.
        m_Timer = g_StepTime;
    }
    StreamNext();
    switch (m_Phase) {
    case FADE_IN:
        // A fade of zero or less skips the division and goes to full alpha at once.
        m_Alpha = m_Fade > 0.0f ? m_Timer / m_Fade : 1.0f;
        if (m_Alpha >= 1.0f) {
            m_Alpha = 1.0f;
            m_Timer = 0.0f;
            m_Phase = HOLD;
        }
        m_Timer += g_StepTime;
        break;
    case HOLD:
        m_Alpha = 1.0f;
        if (m_Timer > m_Hold) {
            m_Timer = 0.0f;
            m_Phase = FADE_OUT;
        }
        m_Timer += g_StepTime;
        break;
    case FADE_OUT:
        m_Alpha = m_Fade > 0.0f ? 1.0f - m_Timer / m_Fade : 0.0f;
        if (m_Alpha <= 0.0f) {
            m_Alpha = 0.0f;
            m_Timer = 0.0f;
            m_Phase = SWAP;
        }
        m_Timer += g_StepTime;
        break;
    default:
        m_Alpha = 0.0f;
        m_Timer = 0.0f;
        if (m_Next.archive && m_Next.archive->GetState() == ARCHIVE_FAILED) {
            Fail(m_Next);
        } else if (m_Next.archive && m_Next.archive->IsLoaded()) {
            // The name is copied first because ReleasePicture clears it; StreamNext needs it to
            // see when the old archive has gone.
            strncpy(m_LettingGo, m_Current.name, sizeof(m_LettingGo) - 1);
            ReleasePicture(m_Current);
            m_Current = m_Next;
            // The archive now belongs to m_Current, so m_Next is cleared without being released.
            m_Next = Picture{};
            m_Phase = FADE_IN;
        }
        break;
    }
}

bool BufferedImageBank::IsFirstLoaded() const {
    return m_Count == 0 || m_Bank == nullptr || m_Failed || (m_Current.archive && m_Current.archive->IsLoaded());
}

bool BufferedImageBank::IsFinished() const {
    return m_Bank == nullptr || m_Failed || (m_NextIndex >= m_Count && m_Phase == SWAP);
}

bool BufferedImageBank::Release() {
    ReleasePicture(m_Current);
    ReleasePicture(m_Next);
    if (m_Bank == nullptr) {
        return true;
    }
    // Released pictures may stay in the bank for a while; repeated calls are harmless to them
    // because their archive pointers are already cleared.
    if (!m_Bank->IsEmpty()) {
        return false;
    }
    T_ARCBANK::Release(&m_Bank);
    m_Count = 0;
    return true;
}
