// Lifecycle order, execution order and destruction from inside callbacks.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/testing/world_fixture.h"

namespace eng {
namespace {

using testing::WorldTest;

std::vector<std::string>* gLog = nullptr;

void Record(const std::string& s) {
    if (gLog != nullptr) {
        gLog->push_back(s);
    }
}

// Records every callback as "<label>.<callback>".
class Recorder : public Behaviour {
public:
    std::string label = "r";
    int order = 0;
    std::function<void(Recorder&, const std::string&)> hook; // runs inside each callback

    int ExecutionOrder() const override { return order; }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnEndOfFrame() override { Note("OnEndOfFrame"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const std::string& what) {
        Record(label + "." + what);
        if (hook) {
            hook(*this, what);
        }
    }
};

// Order values must be read in the constructor for ExecutionOrder to see them at attach time.
class Early : public Recorder {
public:
    Early() { order = -1000; }
};
class Late : public Recorder {
public:
    Late() { order = 50; }
};

class LifecycleTest : public WorldTest {
protected:
    LifecycleTest() { gLog = &log; }
    ~LifecycleTest() override { gLog = nullptr; }
    std::vector<std::string> log;
    std::vector<std::string> Take() {
        auto out = log;
        log.clear();
        return out;
    }
};

TEST_F(LifecycleTest, OneComponentSeesEveryCallbackInOrder) {
    SceneObject* o = World().CreateObject("o");
    o->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));

    // 0.02 s at a fixed step of 0.02 s: exactly one fixed step.
    Step(1, 0.02);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate", "r.OnEndOfFrame"}));

    Step(1, 0.01); // no fixed step this frame
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnEndOfFrame"}));

    o->SetActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnDisable"}));
    World().Destroy(o);
    EXPECT_TRUE(Take().empty()) << "destruction waits for the end of the frame";
    Step(1, 0.01);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnDestroy"}));
}

TEST_F(LifecycleTest, ExecutionOrderAppliesToCreationStartAndEveryPhase) {
    SceneObject* o = World().CreateDetached("o");
    o->AddComponent<Late>()->label = "late";
    o->AddComponent<Recorder>()->label = "plain";
    o->AddComponent<Early>()->label = "early";
    World().Attach(o, nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"early.Awake", "early.OnEnable", "plain.Awake", "plain.OnEnable",
                                                "late.Awake", "late.OnEnable"}));
    Step(1, 0.02);
    EXPECT_EQ(Take(), (std::vector<std::string>{"early.Start", "plain.Start", "late.Start",                         //
                                                "early.FixedUpdate", "plain.FixedUpdate", "late.FixedUpdate",       //
                                                "early.Update", "plain.Update", "late.Update",                      //
                                                "early.LateUpdate", "plain.LateUpdate", "late.LateUpdate",          //
                                                "early.OnEndOfFrame", "plain.OnEndOfFrame", "late.OnEndOfFrame"})); //
}

TEST_F(LifecycleTest, SeveralRootsAttachedTogetherWakeInExecutionOrderAcrossRoots) {
    SceneObject* a = World().CreateDetached("a");
    a->AddComponent<Recorder>()->label = "plain";
    SceneObject* b = World().CreateDetached("b");
    b->AddComponent<Early>()->label = "early";
    World().Attach(std::vector<SceneObject*>{a, b}, nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"early.Awake", "early.OnEnable", "plain.Awake", "plain.OnEnable"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesOnlyWhenActivated) {
    SceneObject* parent = World().CreateObject("parent");
    parent->SetActive(false);
    SceneObject* child = World().CreateObject("child", &parent->Transform());
    child->AddComponent<Recorder>();
    Step();
    EXPECT_TRUE(Take().empty());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledBehaviourGetsNoFrameCallbacksButWakes) {
    SceneObject* o = World().CreateDetached("o");
    auto* r = o->AddComponent<Recorder>();
    r->SetEnabled(false);
    World().Attach(o, nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake"}));
    Step(1, 0.02);
    EXPECT_TRUE(Take().empty());
    r->SetEnabled(true);
    Step(1, 0.01);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate", "r.OnEndOfFrame"}));
}

// Destroying something from inside each callback must neither crash nor skip the destroyed hooks.
struct DestroyCase {
    const char* callback;
    const char* target; // "self", "sibling", "parent"
};

class DestroyFromCallback : public LifecycleTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyFromCallback, DestroysOnceAtTheEndOfTheFrame) {
    const DestroyCase& c = GetParam();
    SceneObject* parent = World().CreateObject("parent");
    SceneObject* self = World().CreateObject("self", &parent->Transform());
    SceneObject* sibling = World().CreateObject("sibling", &parent->Transform());
    sibling->AddComponent<Recorder>()->label = "sibling";
    auto* r = self->AddComponent<Recorder>();
    r->label = "self";
    Ref<SceneObject> target = std::string(c.target) == "self"      ? self
                              : std::string(c.target) == "sibling" ? sibling
                                                                   : parent;
    const std::string when = c.callback;
    int requests = 0;
    r->hook = [&](Recorder&, const std::string& what) {
        if (what == when && target) {
            World().Destroy(target.Get());
            World().Destroy(target.Get()); // a second request is harmless
            ++requests;
        }
    };
    Take();
    const bool onTeardown = when == "OnDisable" || when == "OnDestroy";
    if (onTeardown) {
        World().Destroy(self); // the hook fires while self is torn down
    }
    Step(3, 0.02);
    EXPECT_GE(requests, 1);
    EXPECT_FALSE(target) << "the target is gone after the frame";
    auto entries = Take();
    auto count = [&](const std::string& s) { return std::count(entries.begin(), entries.end(), s); };
    if (std::string(c.target) != "sibling" || onTeardown) {
        EXPECT_EQ(count("self.OnDestroy"), 1);
        EXPECT_EQ(count("self.OnDisable"), 1);
    }
    if (std::string(c.target) != "self") {
        EXPECT_EQ(count("sibling.OnDestroy"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EachCallbackAndTarget, DestroyFromCallback,
                         ::testing::Values(DestroyCase{"Start", "self"}, DestroyCase{"Start", "sibling"},
                                           DestroyCase{"Start", "parent"}, DestroyCase{"FixedUpdate", "self"},
                                           DestroyCase{"FixedUpdate", "sibling"}, DestroyCase{"FixedUpdate", "parent"},
                                           DestroyCase{"Update", "self"}, DestroyCase{"Update", "sibling"},
                                           DestroyCase{"Update", "parent"}, DestroyCase{"LateUpdate", "self"},
                                           DestroyCase{"LateUpdate", "sibling"}, DestroyCase{"LateUpdate", "parent"},
                                           DestroyCase{"OnEndOfFrame", "self"}, DestroyCase{"OnEndOfFrame", "sibling"},
                                           DestroyCase{"OnEndOfFrame", "parent"}, DestroyCase{"OnDisable", "sibling"},
                                           DestroyCase{"OnDestroy", "sibling"}),
                         [](const auto& info) { return std::string(info.param.callback) + "_" + info.param.target; });

TEST_F(LifecycleTest, DestroyRequestedInOnDestroyOfAnotherRunsInTheSamePass) {
    SceneObject* a = World().CreateObject("a");
    SceneObject* b = World().CreateObject("b");
    auto* ra = a->AddComponent<Recorder>();
    ra->label = "a";
    b->AddComponent<Recorder>()->label = "b";
    Ref<SceneObject> refB = b;
    ra->hook = [&](Recorder&, const std::string& what) {
        if (what == "OnDestroy") {
            World().Destroy(refB.Get());
        }
    };
    World().Destroy(a);
    Step();
    EXPECT_FALSE(refB);
}

TEST_F(LifecycleTest, HandlesReadEmptyOnceTheObjectIsGoneAndNeverMatchANewOne) {
    SceneObject* o = World().CreateObject("o");
    auto* r = o->AddComponent<Recorder>();
    Ref<SceneObject> ref = o;
    Ref<Recorder> cref = r;
    Ref<Component> base = cref; // a handle up-casts like a pointer and names the same object
    EXPECT_EQ(base.Get(), r);
    World().Destroy(o);
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    EXPECT_FALSE(ref.Alive()) << "but marked as dying";
    EXPECT_FALSE(cref.Alive());
    Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(cref);
    EXPECT_FALSE(base);
    EXPECT_EQ(ref.Get(), nullptr);
    // The freed slot is reused by the next object, which must not answer to the old handle.
    SceneObject* fresh = World().CreateObject("fresh");
    EXPECT_FALSE(ref);
    EXPECT_NE(Ref<SceneObject>(fresh).Id(), ref.Id());
}

TEST_F(LifecycleTest, ObjectsPendingDestructionAreGoneForSceneQueriesAtOnce) {
    // A level cleared and rebuilt within one frame must not see its leftovers (inactive ones neither).
    SceneObject* level = World().CreateObject("level");
    SceneObject* piece = World().CreateObject("piece", &level->Transform());
    SceneObject* hidden = World().CreateObject("hidden", &level->Transform());
    piece->SetTag("dirt");
    piece->AddComponent<Recorder>();
    hidden->AddComponent<Recorder>();
    hidden->SetActive(false);
    SceneObject* kept = World().CreateObject("kept");
    World().Destroy(level);

    for (bool includeInactive : {false, true}) {
        std::vector<std::string> visited;
        World().VisitObjects(includeInactive, [&](SceneObject& o) {
            visited.push_back(o.Name());
            return true;
        });
        EXPECT_EQ(visited, std::vector<std::string>{"kept"}) << "includeInactive " << includeInactive;
        EXPECT_TRUE(World().FindObjectsOfType<Recorder>(includeInactive).empty());
    }
    EXPECT_EQ(World().FindObject("piece"), nullptr);
    EXPECT_EQ(World().FindWithTag("dirt"), nullptr);
    EXPECT_EQ(World().FindObject("kept"), kept);
}

TEST_F(LifecycleTest, DestroyingOnlyAComponentKeepsTheObject) {
    SceneObject* o = World().CreateObject("o");
    auto* r = o->AddComponent<Recorder>();
    Take();
    World().Destroy(r);
    World().Destroy(r);
    Step(1, 0.01);
    auto entries = Take();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "r.OnDestroy"), 1);
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    EXPECT_NE(World().FindObject("o"), nullptr);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsOnTheNextFrame) {
    SceneObject* o = World().CreateObject("o");
    auto* r = o->AddComponent<Recorder>();
    bool added = false;
    r->hook = [&](Recorder& self, const std::string& what) {
        if (what == "Update" && !added) {
            added = true;
            self.SceneObject().AddComponent<Recorder>()->label = "new";
        }
    };
    Step(1, 0.01);
    Take();
    Step(1, 0.01);
    auto entries = Take();
    EXPECT_EQ(entries.front(), "new.Start");
}

// An object made and destroyed in the same frame, after that frame's start pass, is freed with its
// components still waiting for their Start: the queue of pending starts must not read them again.
TEST_F(LifecycleTest, AnObjectDestroyedBeforeItsComponentsStartedIsForgottenByTheStartQueue) {
    SceneObject* o = World().CreateObject("o");
    auto* r = o->AddComponent<Recorder>();
    bool made = false;
    r->hook = [&](Recorder& self, const std::string& what) {
        if (what == "Update" && !made) {
            made = true;
            SceneObject* shortLived = self.SceneObject().World().CreateObject("short-lived");
            shortLived->AddComponent<Recorder>()->label = "gone";
            shortLived->AddComponent<Recorder>()->label = "gone too";
            Destroy(shortLived);
        }
    };
    Step(1, 0.01);
    Step(2, 0.01);
    for (const std::string& entry : Take()) {
        EXPECT_EQ(entry.find("gone.Start"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("gone too.Start"), std::string::npos) << entry;
    }
}

TEST_F(LifecycleTest, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
    LogCapture capture;
    SceneObject* o = World().CreateObject("thrower");
    auto* bad = o->AddComponent<Recorder>();
    bad->label = "bad";
    bad->hook = [](Recorder&, const std::string& what) {
        if (what == "Update") {
            throw std::runtime_error("boom");
        }
    };
    World().CreateObject("other")->AddComponent<Recorder>()->label = "good";
    Take();
    Step(1, 0.01);
    auto entries = Take();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "good.Update"), entries.end());
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "boom"));
    EXPECT_TRUE(capture.Contains("thrower"));
}

class AppEvents : public Behaviour {
public:
    std::vector<std::string> seen;
    void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
};

TEST_F(LifecycleTest, ApplicationEventsReachActiveComponentsAndQuitHappensOnce) {
    auto* on = World().CreateObject("on")->AddComponent<AppEvents>();
    SceneObject* offObject = World().CreateObject("off");
    auto* off = offObject->AddComponent<AppEvents>();
    offObject->SetActive(false);
    int quitHooks = 0;
    World().OnQuit().SubscribeForever([&] { ++quitHooks; });
    World().SendApplicationPause(true);
    World().SendApplicationFocus(false);
    World().RequestQuit();
    World().RequestQuit();
    EXPECT_EQ(on->seen, (std::vector<std::string>{"pause", "blur", "quit"}));
    EXPECT_TRUE(off->seen.empty());
    EXPECT_EQ(quitHooks, 1);
    EXPECT_TRUE(World().QuitRequested());
}

TEST_F(LifecycleTest, PersistentObjectsSurviveASceneChange) {
    SceneObject* keep = World().CreateObject("keep");
    World().MakePersistent(keep);
    World().CreateObject("level");
    World().ChangeScene("Next");
    Step();
    EXPECT_NE(World().FindObject("keep"), nullptr);
    EXPECT_EQ(World().FindObject("level"), nullptr);
}

TEST_F(LifecycleTest, WorldTeardownDisablesAndDestroysEverything) {
    World().CreateObject("o")->AddComponent<Recorder>();
    Take();
    DestroyWorld();
    EXPECT_EQ(log, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
}

} // namespace
} // namespace eng
