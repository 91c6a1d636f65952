// Input scripts: what a file becomes, every way a file is refused, the frames the inputs land in, and
// recordings that read back as the input they recorded.

#include <array>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/input_script.h"
#include "platform/testing/world_fixture.h"

namespace orra::app {
namespace {

using Kind = ScriptedInput::Kind;
using eng::KeyCode;
using eng::PointerPhase;

// One fed input, flattened for comparison: pointer inputs carry a phase and position, keys a code.
struct Expected {
    std::int64_t frame;
    Kind kind;
    int pointer;
    PointerPhase phase;
    float x;
    float y;
    KeyCode key;
};

Expected Pointer(std::int64_t frame, int id, PointerPhase phase, float x, float y) {
    return {frame, Kind::Pointer, id, phase, x, y, KeyCode::None};
}

Expected Key(std::int64_t frame, Kind kind, KeyCode key) {
    return {frame, kind, 0, PointerPhase::Down, 0, 0, key};
}

TEST(InputScript, ReadsEveryEventTypeInFeedingOrder) {
    struct Case {
        const char* label;
        const char* text;
        std::vector<Expected> inputs;
    };
    const std::vector<Case> cases = {
        {"empty", R"({"events": []})", {}},
        {"pointer phases, default and given pointer",
         R"({"events": [{"frame": 1, "type": "pointerDown", "x": 540, "y": 1500},
                        {"frame": 2, "type": "pointerMove", "x": 541.5, "y": 1490, "pointer": 2},
                        {"frame": 2, "type": "pointerUp", "x": 541, "y": 1490},
                        {"frame": 3, "type": "pointerCancel", "x": 0, "y": 0, "pointer": 9}]})",
         {Pointer(1, 0, PointerPhase::Down, 540, 1500), Pointer(2, 2, PointerPhase::Move, 541.5f, 1490),
          Pointer(2, 0, PointerPhase::Up, 541, 1490), Pointer(3, 9, PointerPhase::Cancel, 0, 0)}},
        {"key actions",
         R"({"events": [{"frame": 4, "type": "key", "key": "Escape"},
                        {"frame": 5, "type": "key", "key": "F12", "action": "down"},
                        {"frame": 6, "type": "key", "key": "F12", "action": "up"},
                        {"frame": 6, "type": "key", "key": "Space", "action": "press"}]})",
         {Key(4, Kind::KeyPress, KeyCode::Escape), Key(5, Kind::KeyDown, KeyCode::F12),
          Key(6, Kind::KeyUp, KeyCode::F12), Key(6, Kind::KeyPress, KeyCode::Space)}},
        {"a drag in equal steps, the up after the last move",
         R"({"events": [{"frame": 10, "type": "drag", "from": [100, 200], "to": [400, 800], "frames": 3,
                         "pointer": 1}]})",
         {Pointer(10, 1, PointerPhase::Down, 100, 200), Pointer(11, 1, PointerPhase::Move, 200, 400),
          Pointer(12, 1, PointerPhase::Move, 300, 600), Pointer(13, 1, PointerPhase::Move, 400, 800),
          Pointer(13, 1, PointerPhase::Up, 400, 800)}},
        {"a drag reaching past later events",
         R"({"events": [{"frame": 1, "type": "drag", "from": [0, 0], "to": [10, 0], "frames": 2},
                        {"frame": 2, "type": "key", "key": "A"}]})",
         {Pointer(1, 0, PointerPhase::Down, 0, 0), Pointer(2, 0, PointerPhase::Move, 5, 0),
          Key(2, Kind::KeyPress, KeyCode::A), Pointer(3, 0, PointerPhase::Move, 10, 0),
          Pointer(3, 0, PointerPhase::Up, 10, 0)}},
    };
    for (const Case& c : cases) {
        auto script = ParseInputScript(c.text);
        ASSERT_TRUE(script) << c.label << ": " << script.Message();
        ASSERT_EQ(script->inputs.size(), c.inputs.size()) << c.label;
        for (std::size_t i = 0; i < c.inputs.size(); ++i) {
            const ScriptedInput& got = script->inputs[i];
            const Expected& want = c.inputs[i];
            EXPECT_EQ(got.frame, want.frame) << c.label << " #" << i;
            EXPECT_EQ(got.kind, want.kind) << c.label << " #" << i;
            if (want.kind == Kind::Pointer) {
                EXPECT_EQ(got.pointerId, want.pointer) << c.label << " #" << i;
                EXPECT_EQ(got.phase, want.phase) << c.label << " #" << i;
                EXPECT_FLOAT_EQ(static_cast<float>(got.at.x), want.x) << c.label << " #" << i;
                EXPECT_FLOAT_EQ(static_cast<float>(got.at.y), want.y) << c.label << " #" << i;
            } else {
                EXPECT_EQ(got.key, want.key) << c.label << " #" << i;
            }
        }
    }
}

TEST(InputScript, RefusesAFaultyFileWithOneLineNamingTheEvent) {
    struct Case {
        const char* text;
        const char* message; // expected within the error
    };
    const std::vector<Case> cases = {
        {R"({"events": [)", "line 1, column 13"},
        {R"([])", "an object with an \"events\" array"},
        {R"({"events": {}})", "an object with an \"events\" array"},
        {R"({"event": []})", "unknown member 'event'"},
        {R"({"events": [3]})", "events[0]: an event must be an object"},
        {R"({"events": [{"type": "key", "key": "A"}]})", "events[0]: missing member 'frame'"},
        {R"({"events": [{"frame": 0, "type": "key", "key": "A"}]})", "events[0]: 'frame' must be a whole number, 1"},
        {R"({"events": [{"frame": 1.5, "type": "key", "key": "A"}]})", "events[0]: 'frame' must be a whole number"},
        {R"({"events": [{"frame": 1}]})", "events[0]: missing member 'type'"},
        {R"({"events": [{"frame": 1, "type": "key", "key": "A"}, {"frame": 1, "type": "tap"}]})",
         "events[1]: unknown type 'tap'"},
        {R"({"events": [{"frame": 5, "type": "key", "key": "A"}, {"frame": 4, "type": "key", "key": "A"}]})",
         "events[1]: frame 4 comes after frame 5"},
        {R"({"events": [{"frame": 1, "type": "pointerDown", "y": 3}]})", "events[0]: missing member 'x'"},
        {R"({"events": [{"frame": 1, "type": "pointerUp", "x": 3}]})", "events[0]: missing member 'y'"},
        {R"({"events": [{"frame": 1, "type": "pointerUp", "x": "3", "y": 3}]})", "events[0]: 'x' must be a number"},
        {R"({"events": [{"frame": 1, "type": "pointerUp", "x": 3, "y": 3, "pointer": 10}]})",
         "events[0]: 'pointer' must be a whole number from 0 to 9"},
        {R"({"events": [{"frame": 1, "type": "pointerUp", "x": 3, "y": 3, "key": "A"}]})",
         "events[0]: unknown member 'key'"},
        {R"({"events": [{"frame": 1, "type": "key"}]})", "events[0]: missing member 'key'"},
        {R"({"events": [{"frame": 1, "type": "key", "key": "Q"}]})", "events[0]: unknown key 'Q'"},
        {R"({"events": [{"frame": 1, "type": "key", "key": "A", "action": "hold"}]})",
         "events[0]: unknown action 'hold'"},
        {R"({"events": [{"frame": 1, "type": "drag", "from": [1, 2], "to": [3, 4]}]})",
         "events[0]: missing member 'frames'"},
        {R"({"events": [{"frame": 1, "type": "drag", "from": [1, 2], "to": [3, 4], "frames": 0}]})",
         "events[0]: 'frames' must be a whole number, 1 or more"},
        {R"({"events": [{"frame": 1, "type": "drag", "from": [1], "to": [3, 4], "frames": 2}]})",
         "events[0]: 'from' must be a pair of numbers"},
        {R"({"events": [{"frame": 1, "type": "drag", "from": [1, 2], "frames": 2}]})",
         "events[0]: missing member 'to'"},
    };
    for (const Case& c : cases) {
        auto script = ParseInputScript(c.text);
        ASSERT_FALSE(script) << c.text;
        EXPECT_NE(script.Message().find(c.message), std::string::npos) << c.text << "\n got: " << script.Message();
        EXPECT_EQ(script.Message().find('\n'), std::string::npos) << script.Message();
    }
}

class InputScriptPlayerTest : public eng::testing::WorldTest {};

// The fixture's data folder is this test's own, so parallel runs do not share the files.
TEST_F(InputScriptPlayerTest, LoadingNamesTheFileInEveryFailure) {
    const std::string bad = (Headless().DataDir() / "bad.json").string();
    std::ofstream(bad) << R"({"events": [{"frame": 1, "type": "swipe"}]})";
    const std::string missing = (Headless().DataDir() / "missing.json").string();

    auto badScript = LoadInputScript(bad);
    ASSERT_FALSE(badScript);
    EXPECT_EQ(badScript.Message(), "input script '" + bad + "': events[0]: unknown type 'swipe'");
    auto missingScript = LoadInputScript(missing);
    ASSERT_FALSE(missingScript);
    EXPECT_EQ(missingScript.Message().rfind("input script '" + missing + "': ", 0), 0u) << missingScript.Message();
}

// The player feeds before each frame: the n-th frame sees exactly the inputs of frame n, with the
// y axis turned to the engine's bottom-left origin.
TEST_F(InputScriptPlayerTest, EachFrameSeesItsOwnInputsWithTheOriginAtTheBottom) {
    eng::Input::SetScreenSize({1080, 1920});
    auto script = ParseInputScript(R"({"events": [{"frame": 2, "type": "pointerDown", "x": 540, "y": 1500},
                                                  {"frame": 3, "type": "key", "key": "Escape"},
                                                  {"frame": 3, "type": "pointerUp", "x": 540, "y": 1500}]})");
    ASSERT_TRUE(script) << script.Message();
    InputScriptPlayer player(std::move(*script));

    player.Feed(1);
    Step();
    EXPECT_TRUE(eng::Input::PointerEvents().empty());
    EXPECT_FALSE(eng::Input::BackKeyDown());

    player.Feed(2);
    Step();
    ASSERT_EQ(eng::Input::PointerEvents().size(), 1u);
    EXPECT_EQ(eng::Input::PointerEvents()[0].phase, PointerPhase::Down);
    EXPECT_FLOAT_EQ(eng::Input::PointerPosition().x, 540);
    EXPECT_FLOAT_EQ(eng::Input::PointerPosition().y, 420);
    EXPECT_TRUE(eng::Input::PointerPressed());
    EXPECT_FALSE(eng::Input::BackKeyDown());
    EXPECT_FALSE(player.Finished());

    player.Feed(3);
    Step();
    EXPECT_TRUE(eng::Input::BackKeyDown());
    EXPECT_FALSE(eng::Input::PointerPressed());
    EXPECT_TRUE(player.Finished());

    player.Feed(4);
    Step();
    EXPECT_FALSE(eng::Input::BackKeyDown());
    EXPECT_TRUE(eng::Input::PointerEvents().empty());
}

// What one frame ran with: its pointer events and, per key, whether it went down, went up, is held.
struct FrameInput {
    std::vector<eng::PointerEvent> pointers;
    std::array<std::array<bool, 3>, static_cast<std::size_t>(KeyCode::Count)> keys{};
};

FrameInput Snapshot(const eng::InputState& state) {
    FrameInput out;
    out.pointers = state.pointerEvents;
    for (std::size_t k = 0; k < out.keys.size(); ++k) {
        out.keys[k] = {state.keysDown[k], state.keysUp[k], state.keys[k]};
    }
    return out;
}

void ExpectSame(const FrameInput& replayed, const FrameInput& recorded, std::size_t frame) {
    ASSERT_EQ(replayed.pointers.size(), recorded.pointers.size()) << "frame " << frame;
    for (std::size_t i = 0; i < recorded.pointers.size(); ++i) {
        const eng::PointerEvent& a = replayed.pointers[i];
        const eng::PointerEvent& b = recorded.pointers[i];
        EXPECT_EQ(a.pointerId, b.pointerId) << "frame " << frame << " #" << i;
        EXPECT_EQ(a.phase, b.phase) << "frame " << frame << " #" << i;
        EXPECT_EQ(a.position.x, b.position.x) << "frame " << frame << " #" << i << ": exactly, not nearly";
        EXPECT_EQ(a.position.y, b.position.y) << "frame " << frame << " #" << i << ": exactly, not nearly";
    }
    for (std::size_t k = 0; k < recorded.keys.size(); ++k) {
        EXPECT_EQ(replayed.keys[k], recorded.keys[k]) << "frame " << frame << ", key " << k;
    }
}

// Frames of raw input as the window's event pump queues it, recorded, written, read back and fed
// again into a new world: every frame sees the same input state, bit for bit.
TEST(InputRecording, ARecordedFileReplaysEveryFramesInputState) {
    using Queue = std::function<void()>;
    auto pointer = [](int id, PointerPhase phase, float x, float y) {
        return [=] { eng::Input::QueuePointer({id, phase, {x, y}}); };
    };
    auto key = [](KeyCode k, bool down) { return [=] { eng::Input::QueueKey(k, down); }; };
    const std::vector<std::vector<Queue>> frames = {
        {},
        {pointer(0, PointerPhase::Down, 100, 1800), key(KeyCode::Escape, true), key(KeyCode::Escape, false)},
        // A finger's position is any float: 1920 - 123.456 has no float of its own.
        {pointer(0, PointerPhase::Move, 133.25f, 1700.5f), pointer(0, PointerPhase::Move, 333.3f, 123.456f),
         pointer(0, PointerPhase::Move, 0.1f, 1919.9f), key(KeyCode::W, true)},
        {pointer(3, PointerPhase::Down, 900, 20), pointer(12, PointerPhase::Down, 5, 5)},
        {},
        {key(KeyCode::W, false), key(KeyCode::W, true), pointer(3, PointerPhase::Cancel, 901, 21)},
        {key(KeyCode::W, false), key(KeyCode::F12, false), pointer(0, PointerPhase::Up, 0.1f, 1919.9f)},
        {key(KeyCode::Space, true), key(KeyCode::Space, false), key(KeyCode::Space, true), key(KeyCode::Space, false)},
    };
    std::vector<FrameInput> recorded;
    InputRecorder recorder;
    {
        eng::testing::HeadlessWorld headless;
        eng::Input::SetScreenSize({1080, 1920});
        for (std::size_t f = 0; f < frames.size(); ++f) {
            for (const Queue& q : frames[f]) {
                q();
            }
            headless.Step();
            recorder.Capture(static_cast<std::int64_t>(f + 1), headless.World().Input());
            FrameInput seen = Snapshot(headless.World().Input());
            // A pointer numbered above 9 has no place in a script: it is left out of what is compared.
            std::erase_if(seen.pointers, [](const eng::PointerEvent& e) { return e.pointerId > 9; });
            recorded.push_back(seen);
        }
    }
    EXPECT_EQ(recorder.Dropped(), 1u);

    const std::string text = WriteInputScript(recorder.Script());
    auto script = ParseInputScript(text);
    ASSERT_TRUE(script) << script.Message() << "\n" << text;
    ASSERT_EQ(script->inputs.size(), recorder.Script().inputs.size()) << text;
    for (std::size_t i = 0; i < script->inputs.size(); ++i) {
        EXPECT_EQ(script->inputs[i].frame, recorder.Script().inputs[i].frame) << text;
        EXPECT_EQ(script->inputs[i].kind, recorder.Script().inputs[i].kind) << text;
    }
    EXPECT_EQ(WriteInputScript(*script), text) << "writing what was read gives the same text";

    eng::testing::HeadlessWorld headless;
    eng::Input::SetScreenSize({1080, 1920});
    InputScriptPlayer player(std::move(*script));
    for (std::size_t f = 0; f < frames.size(); ++f) {
        player.Feed(static_cast<std::int64_t>(f + 1));
        headless.Step();
        ExpectSame(Snapshot(headless.World().Input()), recorded[f], f + 1);
    }
    EXPECT_TRUE(player.Finished());
}

TEST(InputRecording, AnEmptyRecordingIsAScriptWithoutEvents) {
    const std::string text = WriteInputScript(InputRecorder().Script());
    auto script = ParseInputScript(text);
    ASSERT_TRUE(script) << script.Message();
    EXPECT_TRUE(script->inputs.empty());
}

} // namespace
} // namespace orra::app
