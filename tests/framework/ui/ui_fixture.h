#pragma once
// A headless world with a temporary resources root holding small screen templates, the components
// they use, a game canvas and a GameManager in the scene.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "framework/motion/motion_components.h"
#include "framework/ui/framework_ui_components.h"
#include "framework/ui/game_canvas.h"
#include "framework/ui/game_manager.h"
#include "platform/core/world.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/resources/template.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_components.h"

namespace ui_test {

// The repository's resources folder (the ctest environment names it; a direct run finds it from here).
inline std::filesystem::path RepositoryResources() {
    if (const char* env = std::getenv("ORRA_RESOURCES"); env != nullptr && *env != '\0') {
        return env;
    }
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "resources";
}

// A screen that counts the manager's calls and keeps itself alive for an authored time after closing.
class CountingScreen : public Torvik::GameState {
public:
    float preCloseDelay = 0; // seconds
    int preCloseCalls = 0;
    int backCalls = 0;
    ENG_FIELDS(preCloseDelay)

    float PreClose() override {
        ++preCloseCalls;
        return preCloseDelay;
    }
    void Back() override {
        ++backCalls;
        GameState::Back();
    }
};

class State_A final : public CountingScreen {};
class State_B final : public CountingScreen {};
class Popup_A final : public CountingScreen {};
class Popup_B final : public CountingScreen {};
class Popup_C final : public CountingScreen {};
class State_Missing final : public CountingScreen {}; // no template

class UiTest : public eng::testing::WorldTest {
protected:
    UiTest() {
        root_ = Headless().DataDir().parent_path() / "resources";
        std::filesystem::create_directories(root_);
        eng::Resources::ResetForTests();
        eng::Resources::SetRoot(root_);
        eng::ComponentRegistry& r = eng::ComponentRegistry::Global();
        eng::ui::Register(r);
        Torvik::motion::Register(r);
        Torvik::ui::Register(r);
        r.Register<State_A>("State_A");
        r.Register<State_B>("State_B");
        r.Register<Popup_A>("Popup_A");
        r.Register<Popup_B>("Popup_B");
        r.Register<Popup_C>("Popup_C");
        for (const char* name : {"State_A", "State_B", "Popup_A", "Popup_B", "Popup_C"}) {
            WriteScreen(name);
        }

        eng::SceneObject* canvas = World().CreateObject("Canvas");
        canvas->AddComponent<eng::RectTransform>();
        canvas->AddComponent<eng::Canvas>();
        canvas->AddComponent<Torvik::GameCanvas>();
        World().CreateObject("Game")->AddComponent<Torvik::GameManager>();
    }
    ~UiTest() override { eng::Resources::ResetForTests(); }

    // A screen template "States/<name>" whose root carries the component <name>, a UI element at
    // anchored position (30, 40), local position (30, 40, 5) and scale 0.5.
    void WriteScreen(std::string_view name, float preCloseDelay = 0) {
        std::ostringstream json;
        json << R"({"root": {"id": 1, "name": ")" << name
             << R"(", "transform": {"position": [30, 40, 5], "scale": [0.5, 0.5, 1]},
            "components": [{"type": "RectTransform", "fields": {"anchoredPosition": {"x": 30, "y": 40}}},
                           {"type": ")"
             << name << R"(", "fields": {"preCloseDelay": )" << preCloseDelay << "}}]}}";
        Write("States/" + std::string(name) + ".json", json.str());
        eng::Resources::ResetForTests(false); // forget cached templates; keep the loaders
        eng::Resources::SetRoot(root_);
    }

    void Write(const std::string& path, std::string_view text) {
        const std::filesystem::path file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    // Copies a file of the repository's resources into the test root.
    void CopyFromRepository(const std::string& path) {
        std::ifstream in(RepositoryResources() / path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::ostringstream text;
        text << in.rdbuf();
        Write(path, text.str());
    }

    // Presses the back key during the next frame and runs it.
    void PressBack() {
        eng::Input::QueueKeyPress(eng::KeyCode::Escape);
        Step();
    }

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

} // namespace ui_test
