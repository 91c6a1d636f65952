#pragma once
// `--input-script FILE`: timed pointer and key events, fed to the engine's input queue the way the
// window's event pump feeds real ones, so that a play recorded once replays exactly under --fixed-dt.
//
// The file is one JSON object with an "events" array; each event names the frame it arrives in:
//
//   {"events": [
//     {"frame": 30, "type": "pointerDown", "x": 540, "y": 1500, "pointer": 0},
//     {"frame": 31, "type": "pointerMove", "x": 560, "y": 1480},
//     {"frame": 32, "type": "pointerUp", "x": 560, "y": 1480},
//     {"frame": 40, "type": "drag", "from": [100, 900], "to": [400, 900], "frames": 10},
//     {"frame": 90, "type": "key", "key": "Escape"}
//   ]}
//
//  - frame: 1 for the first frame the run shows; events are written in frame order (equal frames
//    keep their written order). An event of frame N is in the input state of frame N.
//  - x, y, from, to: pixels of the window or offscreen surface, origin at the top left (as a
//    screenshot reads); they become the engine's bottom-left pixels with the surface's height when
//    they are fed. "pointer" is optional (0, the mouse or first finger, when left out).
//  - pointerCancel takes the same members as the other pointer events.
//  - drag: a down at `from` in `frame`, one move per frame over the next `frames` frames in equal
//    steps, the last one at `to`, and the up at `to` in that last frame. `frames` is 1 or more.
//  - key: "key" is a key name (Escape is the device's back key, Return, Space, Backspace, Tab,
//    Left, Right, Up, Down, A, D, S, W, P, R, F1, F2, F12); "action" is "press" (down and up in the
//    same frame, the default), "down" or "up".
// Members other than these are refused, so that a misspelt one is not silently ignored.
//
// `--record-input FILE` writes the same format back (InputRecorder, WriteInputScript): every
// pointer event and key change of each frame as its own event, so that the file fed to
// --input-script with the same --fixed-dt gives every frame the input state it had.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/result.h"
#include "platform/core/input.h"
#include "platform/math/vector.h"

namespace orra::app {

// A position as written: top-left pixels. Kept in double, so that the y fed (the surface height less
// this, worked out exactly) gives a recorded float position back bit for bit.
struct ScriptPoint {
    double x = 0;
    double y = 0;
};

struct ScriptedInput {
    enum class Kind : std::uint8_t { Pointer, KeyDown, KeyUp, KeyPress };
    std::int64_t frame = 1;
    Kind kind = Kind::Pointer;
    int pointerId = 0;
    eng::PointerPhase phase = eng::PointerPhase::Down;
    ScriptPoint at;
    eng::KeyCode key = eng::KeyCode::None;
};

// Every event, drags expanded, in the order they are fed (by frame, written order within a frame).
struct InputScript {
    std::vector<ScriptedInput> inputs;
};

// Parses a script's text. A failure reads "events[3]: unknown type 'tap'" (or the JSON reader's
// "line 1, column 5: ..." for text that is not JSON): one line, without the file name.
eng::ResultOf<InputScript> ParseInputScript(std::string_view text);

// Reads and parses FILE; a failure is one line that starts with "input script 'FILE': ".
eng::ResultOf<InputScript> LoadInputScript(const std::string& path);

// Feeds a script frame by frame. Call Feed(n) before the n-th frame runs, n = 1, 2, ...
class InputScriptPlayer {
public:
    explicit InputScriptPlayer(InputScript script) : script_(std::move(script)) {}
    // Queues the inputs of frames up to `frame` not fed yet. The surface height is read from
    // Input::ScreenSize() at that moment.
    void Feed(std::int64_t frame);
    bool Finished() const { return next_ >= script_.inputs.size(); }
    // Inputs not fed yet (a drag counts its down, each move and its up).
    std::size_t Remaining() const { return script_.inputs.size() - next_; }

private:
    InputScript script_;
    std::size_t next_ = 0;
};

// Collects, frame by frame, the input state a frame ran with: its pointer events in arrival order,
// then its keys (a key that went down and up within the frame is a press; one that went up and then
// down again is an up and a down). Typed text has no event in the format and is left out, so are
// pointers numbered above 9 (Dropped() counts them).
class InputRecorder {
public:
    // Adds the inputs of frame `frame` (1 for the first) from `state` after the frame ran; positions
    // are turned to top-left pixels with the state's surface height.
    void Capture(std::int64_t frame, const eng::InputState& state);
    const InputScript& Script() const { return script_; }
    std::size_t Dropped() const { return dropped_; }

private:
    InputScript script_;
    std::size_t dropped_ = 0;
};

// The script as text that ParseInputScript reads back to the same inputs: one event per line, each
// input its own event (no drags), whole pixel values written as integers.
std::string WriteInputScript(const InputScript& script);

} // namespace orra::app
