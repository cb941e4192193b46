/*
 * Keeps the settings of a positioned sound in the node's record, and the running state (timer,
 * list links and sound handle) in the node itself. ReadRecord fills the settings, CopyInto carries
 * both parts to a copy except for the links, and the accessors work on the record. A node may have
 * no record: setters then do nothing and getters of record fields return 0.
 */
#include "scene/SoundNode.h"

#include "scene/ChunkCursor.h"

SoundNode::~SoundNode() { m_Sound.Release(); }

void SoundNode::ReadRecord(const uint8_t* bytes, NodeRecord* record) const {
    T_NODE::ReadRecord(bytes, record);
    SoundNodeRecord* s = static_cast<SoundNodeRecord*>(record);
    // Bytes 178 and 179 are not read; the pitch starts at 180. The last byte read is 198, which
    // gives the record size of 199.
    s->volume = ReadLE16(bytes + 176);
    s->pitch = ReadLEFloat(bytes + 180);
    s->innerRadius = ReadLE16(bytes + 184);
    s->outerRadius = ReadLE16(bytes + 186);
    s->minInterval = ReadLEFloat(bytes + 188);
    s->maxInterval = ReadLEFloat(bytes + 192);
    s->byte0 = bytes[196];
    s->soundFlags = bytes[197];
    s->byte2 = bytes[198];
}

T_INSTANCE* SoundNode::Clone() { return CloneAs<SoundNode>(); }

void SoundNode::Reset() {
    // The sound handle is not touched here; the destructor releases it.
    T_NODE::Reset();
    m_Timer = 0.0f;
    m_ListPrev = nullptr;
    m_ListNext = nullptr;
}

void SoundNode::CopyInto(T_INSTANCE* target) {
    T_NODE::CopyInto(target);
    SoundNode* copy = static_cast<SoundNode*>(target);
    SoundNodeRecord* to = static_cast<SoundNodeRecord*>(copy->GetRecord());
    // Without a record on both sides the copy ends with the node part, and the target keeps its
    // own timer, links and sound handle.
    if (m_Record == nullptr || to == nullptr) {
        return;
    }
    const SoundNodeRecord* from = Sound();
    to->volume = from->volume;
    to->pitch = from->pitch;
    to->innerRadius = from->innerRadius;
    to->outerRadius = from->outerRadius;
    to->minInterval = from->minInterval;
    to->maxInterval = from->maxInterval;
    to->byte0 = from->byte0;
    to->soundFlags = from->soundFlags;
    to->byte2 = from->byte2;
    copy->m_Timer = m_Timer;
    // The copy is in no sound list yet: taking this node's links would let it unlink
    // neighbours it is not between.
    copy->m_ListPrev = nullptr;
    copy->m_ListNext = nullptr;
    copy->m_Sound = m_Sound;
}

void SoundNode::SetFlag(uint8_t flag, bool on) {
    if (m_Record) {
        // With flags 0x03, setting DISABLED (0x20) gives 0x23 and clearing it gives 0x03 again;
        // the other bits survive. The cast is needed because ~flag is computed as an int.
        Sound()->soundFlags = static_cast<uint8_t>(on ? (Sound()->soundFlags | flag) : (Sound()->soundFlags & ~flag));
    }
}

void SoundNode::SetSoundVolume(uint16_t percent) {
    if (m_Record) {
        Sound()->volume = percent;
    }
}
uint16_t SoundNode::GetSoundVolume() { return m_Record ? Sound()->volume : 0; }

void SoundNode::SetSoundPitch(float pitch) {
    if (m_Record) {
        Sound()->pitch = pitch;
    }
}
float SoundNode::GetSoundPitch() { return m_Record ? Sound()->pitch : 0.0f; }

void SoundNode::SetSoundInnerRadius(uint16_t radius) {
    if (m_Record) {
        Sound()->innerRadius = radius;
    }
}
uint16_t SoundNode::GetSoundInnerRadius() { return m_Record ? Sound()->innerRadius : 0; }

void SoundNode::SetSoundOuterRadius(uint16_t radius) {
    if (m_Record) {
        Sound()->outerRadius = radius;
    }
}
uint16_t SoundNode::GetSoundOuterRadius() { return m_Record ? Sound()->outerRadius : 0; }

void SoundNode::SetSoundMinInterval(float seconds) {
    if (m_Record) {
        Sound()->minInterval = seconds;
    }
}
float SoundNode::GetSoundMinInterval() { return m_Record ? Sound()->minInterval : 0.0f; }

void SoundNode::SetSoundMaxInterval(float seconds) {
    if (m_Record) {
        Sound()->maxInterval = seconds;
    }
}
float SoundNode::GetSoundMaxInterval() { return m_Record ? Sound()->maxInterval : 0.0f; }

void SoundNode::SetSoundFlags(uint8_t flags) {
    if (m_Record) {
        Sound()->soundFlags = flags;
    }
}
// The 0 of a node without a record reads as enabled through IsSoundEnabled, because that bit means
// disabled, and as neither continuous nor Doppler.
uint8_t SoundNode::GetSoundFlags() { return m_Record ? Sound()->soundFlags : 0; }

void SoundNode::SetSoundByte0(uint8_t value) {
    if (m_Record) {
        Sound()->byte0 = value;
    }
}
uint8_t SoundNode::GetSoundByte0() { return m_Record ? Sound()->byte0 : 0; }

void SoundNode::SetSoundByte2(uint8_t value) {
    if (m_Record) {
        Sound()->byte2 = value;
    }
}
uint8_t SoundNode::GetSoundByte2() { return m_Record ? Sound()->byte2 : 0; }
