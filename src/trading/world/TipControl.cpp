/*
 * Keeps the tips, which of them have been shown, and one pending notification. The mode steers
 * both searches: 0 finds nothing, 1 finds only tips not yet shown, and any other value finds shown
 * tips as well. A search gives an index that NoteShown can take once the tip has been presented,
 * and the shown mark then affects later searches in mode 1.
 */
#include "trading/world/TipControl.h"

#include "core/DebugPrint.h"

#include <cstdio>
#include <cstring>

// A name that does not fit with its terminator leaves the bank name empty rather than cut, so a
// shortened name can never pick a different bank.
void Tip::OnRead() {
    const size_t length = strnlen(AudioName, sizeof AudioName);
    m_SpeechBankName[0] = '\0';
    if (length >= static_cast<size_t>(TIP_SPEECH_NAME_BYTES)) {
        DebugPrint("Tip audio name (%.*s) too long. Max %i chars.\n", static_cast<int>(length), AudioName,
                   TIP_SPEECH_NAME_BYTES - 1);
        return;
    }
    std::memcpy(m_SpeechBankName, AudioName, length);
    m_SpeechBankName[length] = '\0';
}

TipText::TipText(const TipText& other) {
    Set(other.m_Text);
}

TipText& TipText::operator=(const TipText& other) {
    // Set frees the old text before copying, so assigning an object to itself would read freed
    // memory.
    if (&other != this) {
        Set(other.m_Text);
    }
    return *this;
}

TipText::~TipText() {
    Clear();
}

// The argument must not point into the text held here, which is freed first. Null leaves no text
// and counts as success, while an empty string gets its own one-byte copy.
bool TipText::Set(const char* text) {
    Clear();
    if (text == nullptr) {
        return true;
    }
    const size_t length = std::strlen(text);
    m_Text = new char[length + 1];
    if (m_Text == nullptr) {
        DebugPrint("TipText: out of memory for %zu characters\n", length);
        return false;
    }
    std::memcpy(m_Text, text, length + 1);
    return true;
}

void TipText::Clear() {
    delete[] m_Text;
    m_Text = nullptr;
}

void TipControl::CopyFrom(const TipControl& other) {
    if (&other == this) {
        return;
    }
    m_Mode = other.m_Mode;
    for (int32_t i = 0; i < TIP_COUNT; ++i) {
        tips[i] = other.tips[i];
    }
    std::memcpy(m_NotifyState, other.m_NotifyState, sizeof m_NotifyState);
    std::memcpy(m_NotifyMessage, other.m_NotifyMessage, sizeof m_NotifyMessage);
    m_NotifyPending = other.m_NotifyPending;
    m_Text = other.m_Text;
}

// Marks only the first tip with this text, conditional or not.
void TipControl::MarkTipShown(int32_t textId) {
    for (Tip& tip : tips) {
        if (tip.TextId == textId) {
            tip.m_Shown = 1;
            return;
        }
    }
}

// Goes through the whole table, so every unconditional tip sharing the text is marked.
void TipControl::MarkTipShownUnlessConditional(int32_t textId) {
    for (Tip& tip : tips) {
        if (tip.TextId == textId && !tip.Conditional) {
            tip.m_Shown = 1;
        }
    }
}

int32_t TipControl::FindTipForText(int32_t textId) const {
    if (textId == 0 || m_Mode == 0) return -1;
    for (int32_t i = 0; i < TIP_COUNT; ++i) {
        const Tip& tip = tips[i];
        // When two tips share a text and the earlier has been shown, mode 1 passes over it and
        // returns the later one; mode 2 would return the earlier.
        if (tip.TextId == textId && (m_Mode != 1 || !tip.m_Shown)) return i;
    }
    return -1;
}

int32_t TipControl::FindTipForAudio(const char* audioName) const {
    if (audioName == nullptr || audioName[0] == '\0' || m_Mode == 0) return -1;
    for (int32_t i = 0; i < TIP_COUNT; ++i) {
        const Tip& tip = tips[i];
        if (std::strcmp(tip.AudioName, audioName) == 0 && (m_Mode != 1 || !tip.m_Shown)) return i;
    }
    return -1;
}

// Accepts the -1 of a failed search. Conditional tips stay unmarked, so mode 1 can find them
// again.
void TipControl::NoteShown(int32_t index) {
    if (index < 0 || index >= TIP_COUNT) return;
    if (!tips[index].Conditional) tips[index].m_Shown = 1;
}

// There is one slot: a second call before TakeNotify replaces the first, and long strings are cut
// to fit.
void TipControl::SetNotify(const char* stateName, const char* message) {
    std::snprintf(m_NotifyState, sizeof m_NotifyState, "%s", stateName ? stateName : "");
    std::snprintf(m_NotifyMessage, sizeof m_NotifyMessage, "%s", message ? message : "");
    m_NotifyPending = 1;
}

// Both buffers must hold TIP_NOTIFY_BYTES, since that many bytes are copied however short the
// text. They are left untouched when nothing is pending.
bool TipControl::TakeNotify(char* stateName, char* message) {
    if (!m_NotifyPending) return false;
    std::memcpy(stateName, m_NotifyState, TIP_NOTIFY_BYTES);
    std::memcpy(message, m_NotifyMessage, TIP_NOTIFY_BYTES);
    m_NotifyPending = 0;
    return true;
}
