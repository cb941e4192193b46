#pragma once
// The bar tests' tree: the store fixture's clock, pad and recorders over a small world of
// three bars (TOWNA: barman, an ordinary juror, a job and a casino; TOWNE: bar number 5
// with a job and no casino; RIVALTOWN: bar number 3 where the rival is the juror) and a
// sub-trader's stop, and a stand-in for the cut-scene that keeps the lines it is asked
// for and answers them when the test says so.

#include "StoreFixture.h"
#include "camera/cutscene/CutSceneRequest.h"
#include "gameplay/ingame/GSLocalMessage.h"
#include "trading/towns/TownLocalMessages.h"

#include <string>
#include <vector>

namespace bartest {

using storetest::Recorder;

// Named "CutSceneState": keeps each message with its sender's name and answers a line's
// reply record on request; sub-line counts are answered at once from a table.
class FakeCutScene : public States::BaseState {
public:
    struct Received {
        std::string text;
        int32_t code = 0;
        int32_t handle = 0;
        std::string sender;
    };
    FakeCutScene() { SetName("CutSceneState"); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* message) override {
        Received r{message->text, message->code, message->value, message->sender ? message->sender->GetName() : ""};
        received.push_back(r);
        if (r.text == "GETNUM_SUBLINES") {
            CutSceneReplyRecord* record = CutSceneReplyRecord::FromHandle(r.handle);
            const int32_t count = r.code >= 0 && r.code < 16 ? counts[r.code] : 1;
            if (record != nullptr) Broadcast(r.sender.c_str(), record->text, count);
        }
    }
    // The lines asked for with "CHANGELINE" (in order).
    std::vector<int32_t> Lines(const char* text = "CHANGELINE") const {
        std::vector<int32_t> lines;
        for (const Received& r : received) {
            if (r.text == text) lines.push_back(r.code);
        }
        return lines;
    }
    int32_t LastLine() const {
        const std::vector<int32_t> lines = Lines();
        return lines.empty() ? -9999 : lines.back();
    }
    // The reply the last "CHANGELINE" asked for ("" without one).
    std::string LastReply() const {
        for (size_t i = received.size(); i-- > 0;) {
            if (received[i].text != "CHANGELINE" && received[i].text != "PA-CHANGELINE") continue;
            CutSceneReplyRecord* record = CutSceneReplyRecord::FromHandle(received[i].handle);
            return record != nullptr && record->pending ? record->text : "";
        }
        return "";
    }
    // The line has played: its reply goes back as the real cut-scene sends it.
    void Finish() {
        for (size_t i = received.size(); i-- > 0;) {
            if (received[i].text != "CHANGELINE" && received[i].text != "PA-CHANGELINE") continue;
            CutSceneReplyRecord* record = CutSceneReplyRecord::FromHandle(received[i].handle);
            if (record == nullptr || !record->pending) return;
            const char* to = record->toSender ? received[i].sender.c_str() : "CutSceneState";
            Broadcast(to, record->text, record->value);
            return;
        }
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const Received& r : received) n += r.text == text ? 1 : 0;
        return n;
    }
    std::vector<Received> received;
    int32_t counts[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

constexpr const char* kBarWorld = R"(
    m_Containers [ 0 ] { #REF TANKER m_NameId 95 m_Size 100 m_CompressedSize 100 m_NumSlots 4 m_Buyable m_CashValue 5000 }
    m_Containers [ 3 ] { #REF CAB m_NameId 98 m_Size 1 m_CompressedSize 1 m_NumSlots 1 }
    m_StdUpgrades [ 0 ] { m_NameId 355 m_CashValue 100 }
    m_StdUpgrades [ 1 ] { m_NameId 360 m_CashValue 300 m_Quorbel }
    m_StdUpgrades [ 2 ] { m_NameId 361 m_CashValue 500 m_Quorbel }
    m_StdUpgrades [ 3 ] { m_NameId 362 m_CashValue 700 m_Quorbel }
    m_Resources [ 0 ] { #REF FUEL m_NameId 600 m_UnitSize 1 m_ContainerType TANKER }
    m_Locations [ 0 ] { #REF TOWNA m_NameId 100 m_APointNumber 1 m_Tag "AA" m_CasinoGame 3 }
    m_Locations [ 1 ] { #REF TOWNE m_NameId 101 m_APointNumber 5 m_Tag "EE" m_CasinoGame -1 }
    m_Locations [ 2 ] { #REF RIVALTOWN m_NameId 102 m_APointNumber 3 m_Tag "CC" m_CasinoGame 1 }
    m_Locations [ 3 ] { #REF SUBLOC m_NameId 105 m_APointNumber 7 m_Tag "SL" }
    m_Traders [ 0 ] { #REF TRA m_NameId 110 m_CurrLocation TOWNA
        m_Stock [ 0 ] { m_Definition FUEL m_CurrQuantity 50 m_MinQuantity 0 m_MaxQuantity 100 m_MinPrice 10 m_MaxPrice 20 m_PlayerCanBuy m_PlayerCanSell } }
    m_Traders [ 1 ] { #REF TRC m_NameId 111 m_CurrLocation RIVALTOWN
        m_Stock [ 0 ] { m_Definition FUEL m_CurrQuantity 50 m_MinQuantity 0 m_MaxQuantity 100 m_MinPrice 10 m_MaxPrice 20 m_PlayerCanBuy } }
    m_Traders [ 2 ] { #REF SUBT m_NameId 114 m_CurrLocation SUBLOC m_IsSubTrader subTraderTag "S1" numReVisitVersions "3"
        m_Stock [ 0 ] { m_Definition FUEL m_CurrQuantity 50 m_MinQuantity 0 m_MaxQuantity 100 m_MinPrice 10 m_MaxPrice 20 m_PlayerCanBuy m_PlayerCanSell } }
    m_Jurors [ 0 ] { m_nameId 900 m_bribeId 901 m_paidString 902 m_currLocation TOWNA m_bribeRemaining 3000
        m_moneyMargin 500 numReVisitVersions "21" m_lowCasinoBet [ 3 ] 4 m_highCasinoBet [ 3 ] 9 }
    m_Jurors [ 1 ] { m_nameId 299 m_bribeId 905 m_paidString 906 m_currLocation RIVALTOWN m_bribeRemaining 1000 }
    m_barMen [ 0 ] { currLocation TOWNA m_nameId 950 numReVisitVersions "2111" }
    m_barMen [ 1 ] { currLocation RIVALTOWN m_nameId 951 }
    m_barMen [ 2 ] { currLocation TOWNE m_nameId 952 }
    m_Missions [ 3 ] { m_NameId 223 m_DescId 1223 m_TBTModePos 0 m_MissionNumber 3 m_Enabled m_location TOWNA
        m_cashReward 1000 m_status 2 }
    m_Missions [ 4 ] { m_NameId 224 m_DescId 1224 m_TBTModePos 0 m_MissionNumber 4 m_Enabled m_location TOWNE
        m_cashReward 500 m_status 2 }
)";

struct BarFixture : storetest::StoreFixture {
    void SetUp() override {
        StoreFixture::SetUp();
        ASSERT_EQ(world.Read(kBarWorld), 0);
        career().m_TrailerHold.SetContainer(Container(0), true);
        career().m_CabHold.SetContainer(Container(3), true);
        career().m_Cash = 1000;
        posted.clear();
        s_Self = this;
        SetTownLocalMessageSink(&BarFixture::Posted);
    }
    void TearDown() override {
        SetTownLocalMessageSink(nullptr);
        s_Self = nullptr;
        StoreFixture::TearDown();
    }
    static void Posted(const GSLocalMessage& m) { s_Self->posted.push_back(m); }
    FakeCutScene* AddCutScene() {
        auto* cut = new FakeCutScene();
        root.SpawnSubState(90, cut, false, false);
        root.Tick();
        return cut;
    }
    bool WaitFor(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    Location* Town(int i) { return &w().m_Locations[i]; }
    Juror* JurorOf(int i) { return &w().m_Jurors[i]; }

    std::vector<GSLocalMessage> posted;
    static inline BarFixture* s_Self = nullptr;
};

} // namespace bartest
