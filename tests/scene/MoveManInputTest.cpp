// The movement network's input feed from the real controllers, started headless with
// injected keys and a virtual pad: global action nodes take their game button's press,
// release or value by their kind, and link conditions get their action records.
#include "core/ScriptReader.h"
#include "scene/anim/MoveMan.h"
#include "tests/input/InputFixture.h"

#include <string>
#include <vector>

namespace move_man_input_test {

namespace {

// "id linkCount linkIndex...": a node whose own links are the network's links at those
// indexes.
class InputNode : public MoveNode {
public:
    explicit InputNode(MoveMan& owner) : m_Owner(owner) {}
    int32_t GetId() const override { return id; }
    MoveNode* Update() override { return this; }
    AnimNode* GetAnimNode() override { return nullptr; }
    MoveLink* GetActiveLink() override { return activeLink; }
    void SetState(int32_t) override {}
    MoveLink* GetLink(int32_t i) override {
        // Links are looked up by index on each call rather than stored as pointers, because the
        // script lists the node before the links and they do not exist yet when the node is read.
        return (i >= 0 && i < int32_t(links.size())) ? m_Owner.GetLink(links[size_t(i)]) : nullptr;
    }
    void ReadScript(ScriptReader& reader) override {
        id = reader.ReadInt();
        // The count comes before the indexes: "1 2 1 2" gives id 1 and two links, 1 and 2. Link 0
        // is left out, so the node can offer it only as its active link.
        for (int32_t n = reader.ReadInt(); n > 0; --n) links.push_back(reader.ReadInt());
    }
    int32_t id = 0;
    std::vector<int32_t> links;
    MoveLink* activeLink = nullptr;

private:
    MoveMan& m_Owner;
};

// "action button" (action -1: none): records each condition test.
class InputLink : public MoveLink {
public:
    explicit InputLink(MoveMan& owner) : m_Owner(owner) {}
    MoveNode* GetSource() override { return nullptr; }
    MoveNode* GetTarget() override { return nullptr; }
    Kind GetKind() const override { return WORM; }
    float GetNumber() const override { return 0.0f; }
    AnimNode* GetAnimNode() override { return nullptr; }
    void SetAnimNode(AnimNode*) override {}
    void ReadScript(ScriptReader& reader) override {
        m_Action = m_Owner.GetAction(reader.ReadInt());
        const int32_t button = reader.ReadInt();
        // The button has been read by now even when there is no record, so the reader stands at
        // the next entry either way.
        if (m_Action != nullptr) m_Action->button = uint32_t(button);
    }
    MoveAction* GetAction() override { return m_Action; }
    // Keeps the record's address, so a test can check that the link got its own record and not an
    // equal one.
    void TestCondition(MoveAction& action, float value) override { tests.push_back({&action, value}); }
    struct Test {
        MoveAction* action;
        float value;
    };
    std::vector<Test> tests;

private:
    MoveMan& m_Owner;
    // Belongs to the network and is never deleted here; null when the script gave -1.
    MoveAction* m_Action = nullptr;
};

// "name kind globalAction button" (globalAction -1: none).
class InputGlobal : public GlobalActionNode {
public:
    explicit InputGlobal(MoveMan& owner) : m_Owner(owner) {}
    const char* GetName() const override { return name.c_str(); }
    bool IsTriggered() override { return false; }
    void Start() override {}
    void Stop() override {}
    void Continue() override {}
    bool WasActive() const override { return false; }
    bool IsActive() const override { return false; }
    void Reset(int32_t) override {}
    void ReadScript(ScriptReader& reader) override {
        name = reader.NextToken();
        // In this script kinds 5 and 11 take the press, 6 and 12 the release, and 0 and 3 the
        // button's value.
        kind = reader.ReadInt();
        m_Action = m_Owner.GetGlobalAction(reader.ReadInt());
        const int32_t button = reader.ReadInt();
        if (m_Action != nullptr) m_Action->button = uint32_t(button);
    }
    int32_t GetKind() const override { return kind; }
    MoveAction* GetAction() override { return m_Action; }
    // Keeps zeros as well as ones, so the list shows how often the node was told, not just when
    // the button changed.
    void OnEdge(float value) override { edges.push_back(value); }
    std::string name;
    int32_t kind = 0;
    std::vector<float> edges;

private:
    MoveMan& m_Owner;
    MoveAction* m_Action = nullptr;
};

class InputFactory : public MoveNetworkFactory {
public:
    // The node kind is ignored, as is the link kind below: the script's keywords only have to be
    // ones the network knows.
    MoveNode* NewNode(NodeKind, MoveMan& owner) override { return new InputNode(owner); }
    MoveLink* NewLink(MoveLink::Kind, MoveMan& owner) override { return new InputLink(owner); }
    GlobalActionNode* NewGlobalAction(MoveMan& owner) override { return new InputGlobal(owner); }
};

class MoveManInputTest : public InputTest {
protected:
    // Button 28 is the return key's, button 7 the pad's stick to the left.
    void Read(MoveMan& man) {
        // Global action nodes 0 to 5 use the global action of the same index, which Values relies
        // on; node 6 has none. Links 0 and 1 take actions 0 and 1, link 2 takes none.
        const std::string script =
            "{ NUMMOVENODES 1 NUMACTIONS 2 NUMGLOBALACTIONS 6 NUMGLOBALACTIONNODES 7 NUMMOVELINKS 3\n"
            "  SINANIMMOVENODE 1 2 1 2\n"
            "  GLOBALACTIONNODE press 5 0 28  GLOBALACTIONNODE release 6 1 28  GLOBALACTIONNODE pressAlt 11 2 28\n"
            "  GLOBALACTIONNODE releaseAlt 12 3 28  GLOBALACTIONNODE held 0 4 28  GLOBALACTIONNODE stick 3 5 7\n"
            "  GLOBALACTIONNODE unfed 5 -1 28\n"
            "  WORMLINK 0 28  WORMLINK 1 7  WORMLINK -1 28 }";
        ScriptReader reader;
        // A failed ASSERT here leaves only Read, not the test that called it.
        ASSERT_TRUE(reader.OpenBuffer(script.data(), int(script.size()), "input.txt"));
        man.ReadScript(reader);
        // Reset makes the start node current; without a current node nothing would be fed.
        man.Reset();
        ASSERT_NE(man.GetCurrentNode(), nullptr);
    }
    // The cast holds because the factory makes no other type of global action node.
    static InputGlobal* Global(MoveMan& man, int i) { return static_cast<InputGlobal*>(man.GetGlobalActionNode(i)); }
    // The global action values of the first six nodes.
    static std::vector<float> Values(MoveMan& man) {
        std::vector<float> v;
        for (int i = 0; i < 6; ++i) v.push_back(man.GetGlobalAction(i)->value);
        return v;
    }
    InputFactory factory;
};

TEST_F(MoveManInputTest, GlobalActionsTakeTheirButtonsByKind) {
    VirtualPad& pad = AddPad();
    Start();
    Player(1)->SelectDevice(2, false); // the pad's default bindings
    MoveMan man(nullptr, &factory);
    Read(man);
    using V = std::vector<float>;
    // Columns: press, release, press (alt), release (alt), held value, stick value.
    // Both players read the return key; only the second has the pad.
    const struct {
        const char* what;
        bool returnDown;
        int16_t stick;
        V one;
        float stickTwo;
    } steps[] = {
        {"return goes down", true, 0, V{1, 0, 1, 0, 1, 0}, 0.0f},
        {"return held, stick to 0.3", true, -15564, V{0, 0, 0, 0, 1, 0}, 0.3f},
        {"return comes up, stick full", false, -32768, V{0, 1, 0, 1, 0, 0}, 1.0f},
        {"all at rest", false, 0, V{0, 0, 0, 0, 0, 0}, 0.0f},
    };
    bool returnDown = false;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // A key event is sent only on a change, so the second step tests a key that is still down,
        // not one pressed again.
        if (s.returnDown != returnDown) PushKey(SDL_SCANCODE_RETURN, s.returnDown);
        returnDown = s.returnDown;
        pad.setAxis(0, s.stick);
        Step();
        man.FeedInput(Player(0));
        // Both players are fed into the same action records, so the values are copied before the
        // second feed overwrites them.
        const V one = Values(man);
        man.FeedInput(Player(1));
        const V two = Values(man);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_NEAR(one[i], s.one[i], 1e-6f) << "player one, node " << i;
            EXPECT_NEAR(two[i], i == 5 ? s.stickTwo : s.one[i], 1e-6f) << "player two, node " << i;
        }
    }
    // Press and release nodes were told of every value they took; the others never.
    EXPECT_EQ(Global(man, 0)->edges, (V{1, 1, 0, 0, 0, 0, 0, 0}));
    // Two entries a step, player one's then player two's: the key comes up in the third of four
    // steps, so the ones are entries five and six.
    EXPECT_EQ(Global(man, 1)->edges, (V{0, 0, 0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(Global(man, 4)->edges, V{});
    EXPECT_EQ(Global(man, 6)->edges, V{}) << "a node without an action record is not fed";

    // Without a controller every value is 0.
    PushKey(SDL_SCANCODE_RETURN, true);
    Step();
    man.FeedInput(Player(0));
    // Shows that the value was 1 beforehand, so the zeros below come from the null feed and are
    // not left over.
    EXPECT_EQ(man.GetGlobalAction(0)->value, 1.0f);
    man.FeedInput(nullptr);
    EXPECT_EQ(Values(man), (V{0, 0, 0, 0, 0, 0}));
}

TEST_F(MoveManInputTest, LinkConditionsGetTheirActionRecords) {
    Start();
    MoveMan man(nullptr, &factory);
    Read(man);
    auto* active = static_cast<InputLink*>(man.GetLink(0));
    auto* own = static_cast<InputLink*>(man.GetLink(1));
    auto* unfed = static_cast<InputLink*>(man.GetLink(2));
    // Link 0 is not among the node's own links, so its test below can only come from being the
    // active link.
    static_cast<InputNode*>(man.GetCurrentNode())->activeLink = active;
    man.FeedLinks(0.75f);
    // ASSERT rather than EXPECT, since the next lines index the list; exactly one entry also shows
    // the link was not tested twice.
    ASSERT_EQ(active->tests.size(), 1u);
    EXPECT_EQ(active->tests[0].action, man.GetAction(0));
    EXPECT_EQ(active->tests[0].value, 0.75f);
    ASSERT_EQ(own->tests.size(), 1u);
    EXPECT_EQ(own->tests[0].action, man.GetAction(1));
    // The script's button for link 1, written into the shared record while the link was read.
    EXPECT_EQ(own->tests[0].action->button, 7u);
    EXPECT_TRUE(unfed->tests.empty()) << "no action record: no condition test";

    // No current node: nothing is fed.
    MoveMan none(nullptr, &factory);
    // This network has read no script. The two calls have no expectations: they pass by returning.
    none.FeedLinks(1.0f);
    none.FeedInput(Player(0));
}

} // namespace

} // namespace move_man_input_test
