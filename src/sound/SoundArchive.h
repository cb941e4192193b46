#pragma once
// The base of every loadable sound archive (sample archives, speech banks): a name,
// a load state advanced one step per update, a reference count, the file object
// used while loading, and the bank slot that holds the archive's data.

#include "core/Cfile.h"

#include <cstdint>

struct T_BANKSLOT;

class SoundArchive {
public:
    static constexpr int NAME_LENGTH = 32; // with the terminating zero

    enum State : int8_t {
        STATE_NONE = 0,
        STATE_OPEN_HEADER = 1,
        STATE_READ_HEADER = 2,
        STATE_READ_TABLE = 4,
        STATE_WAIT_DATA = 5,
        STATE_READY = 6,
        STATE_FAILED = 7,
        STATE_UNUSED = 8, // to be deleted
    };

    SoundArchive();
    // Closes the file and gives the bank slot back.
    virtual ~SoundArchive();
    SoundArchive(const SoundArchive&) = delete;
    SoundArchive& operator=(const SoundArchive&) = delete;

    // One loading step; true when a step ran.
    virtual bool Update(float frameTime) = 0;
    virtual bool IsLoaded() = 0;
    virtual int GetType() = 0;

    // Names the archive and starts loading on the next update. A name of 32
    // characters or more does not fit: it is refused (logged) and the archive fails.
    bool SetName(const char* name);
    // A ready archive that nobody references (and that is not kept or `inUse`) becomes
    // unused, to be deleted by its list's update; referenced again, it is ready again.
    void UpdateUse(bool inUse);
    // Drops this archive's use of its bank slot; the bank frees the run when no
    // archive uses it any more.
    void ReleaseBankSlot();
    // The archive takes the slot (raising the slot's use count).
    void TakeBankSlot(T_BANKSLOT* slot);

    const char* GetName() const { return m_Name; }
    int8_t GetState() const { return m_State; }
    bool GetKeep() const { return m_Keep != 0; }
    void SetKeep(bool keep) { m_Keep = keep ? 1 : 0; }
    int32_t GetReferences() const { return m_References; }
    void AddReference() { ++m_References; }
    void DropReference() { --m_References; }
    void SetReferences(int32_t count) { m_References = count; }
    T_BANKSLOT* GetBankSlot() const { return m_BankSlot; }
    SoundArchive* GetNextInList() const { return m_NextInList; }

    // A list of archives linked through their own link field (an archive is on one
    // list at most): the sample archives, the music playlists and the speech banks.
    class List {
    public:
        SoundArchive* GetFirst() const { return m_Head; }
        // Names compare without regard to case.
        bool Exists(const char* name) const;
        // The listed archive with its reference count raised, or null.
        SoundArchive* Find(const char* name) const;
        // At the head.
        void Link(SoundArchive* archive);
        void Unlink(SoundArchive* archive);
        // Forgets the archives without deleting them.
        void Clear() { m_Head = nullptr; }
        // Updates every archive; those that became unused are unlinked and deleted.
        void UpdateAll(float frameTime);
        void DeleteAll();

    private:
        SoundArchive* m_Head = nullptr;
    };

    // Drops a reference and clears the caller's pointer.
    template <class T> static void Release(T** archive) {
        if (archive != nullptr && *archive != nullptr) {
            (*archive)->DropReference();
            *archive = nullptr;
        }
    }

protected:
    char m_Name[NAME_LENGTH];
    int8_t m_State;
    uint8_t m_Keep;
    int32_t m_References;
    Cfile m_File;
    T_BANKSLOT* m_BankSlot;
    SoundArchive* m_NextInList;
};
