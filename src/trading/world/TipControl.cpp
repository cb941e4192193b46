#include "trading/world/TipControl.h"

#include "core/DebugPrint.h"

#include <cstring>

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
    if (&other != this) {
        Set(other.m_Text);
    }
    return *this;
}

TipText::~TipText() {
    Clear();
}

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

void TipControl::MarkTipShown(int32_t textId) {
    for (Tip& tip : tips) {
        if (tip.TextId == textId) {
            tip.m_Shown = 1;
            return;
        }
    }
}

void TipControl::MarkTipShownUnlessConditional(int32_t textId) {
    for (Tip& tip : tips) {
        if (tip.TextId == textId && !tip.Conditional) {
            tip.m_Shown = 1;
        }
    }
}
