#include "app/input_script.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "platform/data/json_reader.h"
#include "platform/data/json_writer.h"
#include "platform/storage/files.h"

namespace orra::app {

namespace {

using R = eng::ResultOf<InputScript>;
using eng::KeyCode;
using eng::PointerPhase;
namespace json = eng::json;

struct KeyName {
    const char* name;
    KeyCode key;
};

constexpr std::array kKeyNames{KeyName{"Escape", KeyCode::Escape}, KeyName{"Return", KeyCode::Return},
                               KeyName{"Space", KeyCode::Space},   KeyName{"Backspace", KeyCode::Backspace},
                               KeyName{"Tab", KeyCode::Tab},       KeyName{"Left", KeyCode::Left},
                               KeyName{"Right", KeyCode::Right},   KeyName{"Up", KeyCode::Up},
                               KeyName{"Down", KeyCode::Down},     KeyName{"A", KeyCode::A},
                               KeyName{"D", KeyCode::D},           KeyName{"S", KeyCode::S},
                               KeyName{"W", KeyCode::W},           KeyName{"P", KeyCode::P},
                               KeyName{"R", KeyCode::R},           KeyName{"F1", KeyCode::F1},
                               KeyName{"F2", KeyCode::F2},         KeyName{"F12", KeyCode::F12}};

struct PointerType {
    const char* name;
    PointerPhase phase;
};

constexpr std::array kPointerTypes{
    PointerType{"pointerDown", PointerPhase::Down}, PointerType{"pointerMove", PointerPhase::Move},
    PointerType{"pointerUp", PointerPhase::Up}, PointerType{"pointerCancel", PointerPhase::Cancel}};

// Reads one event object; `error` is set (without the event's index) when it is refused.
class EventReader {
public:
    EventReader(const json::Value& event, std::string& error) : event_(event), error_(error) {}

    bool Fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    const json::Value* Required(std::string_view name) {
        const json::Value* v = event_.Find(name);
        if (v == nullptr) {
            Fail("missing member '" + std::string(name) + "'");
        }
        return v;
    }

    bool OnlyMembers(std::initializer_list<std::string_view> allowed) {
        for (const json::Member& m : event_.Members()) {
            if (std::find(allowed.begin(), allowed.end(), m.name) == allowed.end()) {
                return Fail("unknown member '" + m.name + "'");
            }
        }
        return true;
    }

    bool Integer(std::string_view name, std::int64_t min, std::int64_t& out) {
        const json::Value* v = Required(name);
        if (v == nullptr) {
            return false;
        }
        if (!v->TryGetInt64(out) || out < min) {
            return Fail("'" + std::string(name) + "' must be a whole number, " + std::to_string(min) + " or more");
        }
        return true;
    }

    bool Number(const json::Value& v, std::string_view name, double& out) {
        if (!v.TryGetDouble(out) || !std::isfinite(out)) {
            return Fail("'" + std::string(name) + "' must be a number");
        }
        return true;
    }

    bool Point(std::string_view name, ScriptPoint& out) {
        const json::Value* v = Required(name);
        if (v == nullptr) {
            return false;
        }
        if (!v->IsArray() || v->size() != 2) {
            return Fail("'" + std::string(name) + "' must be a pair of numbers [x, y]");
        }
        return Number((*v)[0], name, out.x) && Number((*v)[1], name, out.y);
    }

    bool Xy(ScriptPoint& out) {
        const json::Value* x = Required("x");
        const json::Value* y = x != nullptr ? Required("y") : nullptr;
        return y != nullptr && Number(*x, "x", out.x) && Number(*y, "y", out.y);
    }

    bool PointerId(int& out) {
        out = 0;
        const json::Value* v = event_.Find("pointer");
        std::int64_t id = 0;
        if (v == nullptr) {
            return true;
        }
        if (!v->TryGetInt64(id) || id < 0 || id > 9) {
            return Fail("'pointer' must be a whole number from 0 to 9");
        }
        out = static_cast<int>(id);
        return true;
    }

    bool String(std::string_view name, const json::Value*& out) {
        out = Required(name);
        if (out != nullptr && !out->IsString()) {
            return Fail("'" + std::string(name) + "' must be a string");
        }
        return out != nullptr;
    }

private:
    const json::Value& event_;
    std::string& error_;
};

bool ReadKey(EventReader& in, const json::Value& event, ScriptedInput& input) {
    const json::Value* name = nullptr;
    if (!in.OnlyMembers({"frame", "type", "key", "action"}) || !in.String("key", name)) {
        return false;
    }
    const auto* found =
        std::find_if(kKeyNames.begin(), kKeyNames.end(), [&](const KeyName& k) { return name->AsString() == k.name; });
    if (found == kKeyNames.end()) {
        return in.Fail("unknown key '" + name->AsString() + "'");
    }
    input.key = found->key;
    input.kind = ScriptedInput::Kind::KeyPress;
    if (event.Find("action") == nullptr) {
        return true;
    }
    const json::Value* action = nullptr;
    if (!in.String("action", action)) {
        return false;
    }
    if (action->AsString() == "down") {
        input.kind = ScriptedInput::Kind::KeyDown;
    } else if (action->AsString() == "up") {
        input.kind = ScriptedInput::Kind::KeyUp;
    } else if (action->AsString() != "press") {
        return in.Fail("unknown action '" + action->AsString() + "' (press, down or up)");
    }
    return true;
}

// A drag's down, moves and up, appended to `out`.
bool ReadDrag(EventReader& in, std::int64_t frame, std::vector<ScriptedInput>& out) {
    ScriptPoint from;
    ScriptPoint to;
    std::int64_t steps = 0;
    int pointer = 0;
    if (!in.OnlyMembers({"frame", "type", "from", "to", "frames", "pointer"}) || !in.Point("from", from) ||
        !in.Point("to", to) || !in.Integer("frames", 1, steps) || !in.PointerId(pointer)) {
        return false;
    }
    const auto add = [&](std::int64_t f, PointerPhase phase, ScriptPoint at) {
        out.push_back({f, ScriptedInput::Kind::Pointer, pointer, phase, at, KeyCode::None});
    };
    add(frame, PointerPhase::Down, from);
    for (std::int64_t i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(steps);
        add(frame + i, PointerPhase::Move,
            i == steps ? to : ScriptPoint{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    add(frame + steps, PointerPhase::Up, to);
    return true;
}

// One event of the file, appended to `out` (a drag as several inputs).
bool ReadEvent(const json::Value& event, std::int64_t previousFrame, std::vector<ScriptedInput>& out,
               std::string& error) {
    EventReader in(event, error);
    if (!event.IsObject()) {
        return in.Fail("an event must be an object");
    }
    std::int64_t frame = 0;
    const json::Value* type = nullptr;
    if (!in.Integer("frame", 1, frame) || !in.String("type", type)) {
        return false;
    }
    if (frame < previousFrame) {
        return in.Fail("frame " + std::to_string(frame) + " comes after frame " + std::to_string(previousFrame) +
                       " (events must be in frame order)");
    }
    const std::string& name = type->AsString();
    if (name == "key") {
        ScriptedInput input;
        input.frame = frame;
        if (!ReadKey(in, event, input)) {
            return false;
        }
        out.push_back(input);
        return true;
    }
    if (name == "drag") {
        return ReadDrag(in, frame, out);
    }
    const auto* pointerType =
        std::find_if(kPointerTypes.begin(), kPointerTypes.end(), [&](const PointerType& p) { return name == p.name; });
    if (pointerType == kPointerTypes.end()) {
        return in.Fail("unknown type '" + name + "'");
    }
    ScriptedInput input;
    input.frame = frame;
    input.phase = pointerType->phase;
    if (!in.OnlyMembers({"frame", "type", "x", "y", "pointer"}) || !in.Xy(input.at) || !in.PointerId(input.pointerId)) {
        return false;
    }
    out.push_back(input);
    return true;
}

const char* KeyNameOf(KeyCode key) {
    const auto* found =
        std::find_if(kKeyNames.begin(), kKeyNames.end(), [&](const KeyName& k) { return k.key == key; });
    return found != kKeyNames.end() ? found->name : nullptr;
}

const char* PointerTypeOf(PointerPhase phase) {
    const auto* found = std::find_if(kPointerTypes.begin(), kPointerTypes.end(),
                                     [&](const PointerType& p) { return p.phase == phase; });
    return found != kPointerTypes.end() ? found->name : "pointerMove";
}

// Whole pixels (what a mouse gives) read better as integers; anything else keeps every bit.
void WriteCoordinate(eng::JsonWriter& out, double v) {
    if (std::trunc(v) == v && std::fabs(v) < 1e15) {
        out.Value(static_cast<std::int64_t>(v));
    } else {
        out.Value(v);
    }
}

std::string EventText(const ScriptedInput& input) {
    eng::JsonWriter out;
    out.BeginObject();
    out.Key("frame");
    out.Value(input.frame);
    if (input.kind == ScriptedInput::Kind::Pointer) {
        out.Key("type");
        out.Value(PointerTypeOf(input.phase));
        out.Key("x");
        WriteCoordinate(out, input.at.x);
        out.Key("y");
        WriteCoordinate(out, input.at.y);
        if (input.pointerId != 0) {
            out.Key("pointer");
            out.Value(input.pointerId);
        }
    } else {
        out.Key("type");
        out.Value("key");
        out.Key("key");
        const char* name = KeyNameOf(input.key);
        out.Value(name != nullptr ? name : "Escape");
        if (input.kind != ScriptedInput::Kind::KeyPress) {
            out.Key("action");
            out.Value(input.kind == ScriptedInput::Kind::KeyDown ? "down" : "up");
        }
    }
    out.EndObject();
    return out.TakeText();
}

} // namespace

eng::ResultOf<InputScript> ParseInputScript(std::string_view text) {
    auto document = json::Parse(text);
    if (!document) {
        return R::Fail(document.Message());
    }
    if (!document->IsObject()) {
        return R::Fail("the script must be an object with an \"events\" array");
    }
    for (const json::Member& m : document->Members()) {
        if (m.name != "events") {
            return R::Fail("unknown member '" + m.name + "'");
        }
    }
    const json::Value* events = document->Find("events");
    if (events == nullptr || !events->IsArray()) {
        return R::Fail("the script must be an object with an \"events\" array");
    }
    InputScript script;
    std::int64_t previousFrame = 1;
    for (std::size_t i = 0; i < events->size(); ++i) {
        std::string error;
        if (!ReadEvent((*events)[i], previousFrame, script.inputs, error)) {
            return R::Fail("events[" + std::to_string(i) + "]: " + error);
        }
        previousFrame = (*events)[i].Find("frame")->AsInt64();
    }
    // A drag reaches into later frames, past events written after it.
    std::stable_sort(script.inputs.begin(), script.inputs.end(),
                     [](const ScriptedInput& a, const ScriptedInput& b) { return a.frame < b.frame; });
    return script;
}

eng::ResultOf<InputScript> LoadInputScript(const std::string& path) {
    const std::string prefix = "input script '" + path + "': ";
    auto text = eng::ReadAllText(path);
    if (!text) {
        return R::Fail(prefix + text.Message());
    }
    auto script = ParseInputScript(*text);
    if (!script) {
        return R::Fail(prefix + script.Message());
    }
    return script;
}

void InputScriptPlayer::Feed(std::int64_t frame) {
    const double height = eng::Input::ScreenSize().y;
    for (; next_ < script_.inputs.size() && script_.inputs[next_].frame <= frame; ++next_) {
        const ScriptedInput& input = script_.inputs[next_];
        switch (input.kind) {
        case ScriptedInput::Kind::Pointer: {
            eng::PointerEvent e{input.pointerId,
                                input.phase,
                                {static_cast<float>(input.at.x), static_cast<float>(height - input.at.y)}};
            eng::Input::QueuePointer(e);
            break;
        }
        case ScriptedInput::Kind::KeyDown:
            eng::Input::QueueKey(input.key, true);
            break;
        case ScriptedInput::Kind::KeyUp:
            eng::Input::QueueKey(input.key, false);
            break;
        case ScriptedInput::Kind::KeyPress:
            eng::Input::QueueKeyPress(input.key);
            break;
        }
    }
}

void InputRecorder::Capture(std::int64_t frame, const eng::InputState& state) {
    const double height = state.screenSize.y;
    for (const eng::PointerEvent& e : state.pointerEvents) {
        if (e.pointerId < 0 || e.pointerId > 9) {
            ++dropped_;
            continue;
        }
        // Both floats fit a double's mantissa with room to spare: the difference is exact.
        script_.inputs.push_back({frame,
                                  ScriptedInput::Kind::Pointer,
                                  e.pointerId,
                                  e.phase,
                                  {e.position.x, height - static_cast<double>(e.position.y)},
                                  KeyCode::None});
    }
    for (const KeyName& k : kKeyNames) {
        const auto i = static_cast<std::size_t>(k.key);
        using Kind = ScriptedInput::Kind;
        const auto add = [&](Kind kind) { script_.inputs.push_back({frame, kind, 0, {}, {}, k.key}); };
        if (state.keysDown[i] && state.keysUp[i]) {
            if (state.keys[i]) {
                add(Kind::KeyUp);
                add(Kind::KeyDown);
            } else {
                add(Kind::KeyPress);
            }
        } else if (state.keysDown[i]) {
            add(Kind::KeyDown);
        } else if (state.keysUp[i]) {
            add(Kind::KeyUp);
        }
    }
}

std::string WriteInputScript(const InputScript& script) {
    std::string text = "{\"events\": [";
    for (std::size_t i = 0; i < script.inputs.size(); ++i) {
        text += (i == 0 ? "\n  " : ",\n  ") + EventText(script.inputs[i]);
    }
    text += script.inputs.empty() ? "]}\n" : "\n]}\n";
    return text;
}

} // namespace orra::app
