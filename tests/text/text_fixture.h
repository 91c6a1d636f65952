#pragma once
// A headless world with a UI system and a temporary resources root whose list (Configs/ResourceFiles)
// is written from the files a test puts there, and helpers for string files and localized texts.

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "framework/http/resource_files.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/storage/files.h"
#include "platform/ui/ui_components.h"
#include "tests/platform/ui/ui_test_fixture.h"
#include "text/local_kit.h"
#include "text/local_text.h"
#include "text/text_components.h"

namespace text_test {

// With the fixed-width measurer every code point, the space included, is 10 units wide.
inline constexpr int kFontSize = 20;
inline constexpr float kAdvance = eng::FixedWidthTextMeasurer::kAdvance * kFontSize;

class TextTest : public eng::testing::UiTest {
protected:
    TextTest() : root_(Headless().DataDir().parent_path() / "resources") {
        std::filesystem::create_directories(root_);
        eng::Resources::SetRoot(root_);
        eng::ui::Register(eng::ComponentRegistry::Global());
        Torvik::text::Register(eng::ComponentRegistry::Global());
    }

    void Write(const std::string& relative, std::string_view text) {
        std::filesystem::create_directories((root_ / relative).parent_path());
        ASSERT_TRUE(eng::WriteAllText(root_ / relative, text).IsOk());
    }
    // Lists the tree in Configs/ResourceFiles.json, as the build does.
    void WriteList() {
        auto list = Torvik::ResourceFiles::Scan(root_);
        ASSERT_TRUE(list.IsOk()) << list.Message();
        Write("Configs/ResourceFiles.json", list->ToJsonText());
        Torvik::ResourceFiles::ResetInstance();
    }
    // Writes the files, lists them and runs the start-up step.
    void Start() {
        WriteList();
        Torvik::LocalKit::OnRuntimeInitialize();
    }

    // A canvas with an element of `size` at its centre, holding a LocalTextUi of `key` whose text is a
    // child stretched over it with `margin` on every side. The element is activated once its fields
    // are set, as a template clone is.
    Torvik::LocalTextUi* MakeText(std::string key, eng::Vector2 size = {400, 100}, float margin = 0,
                                  eng::HorizontalWrapMode wrap = eng::HorizontalWrapMode::Wrap) {
        if (canvas_ == nullptr) {
            canvas_ = MakeCanvas();
        }
        eng::SceneObject* element = World().CreateObject("Element", &canvas_->Transform());
        element->SetActive(false);
        auto* rt = element->AddComponent<eng::RectTransform>();
        rt->SetSizeDelta(size);
        eng::SceneObject* label = World().CreateObject("Label", &element->Transform());
        auto* labelRect = label->AddComponent<eng::RectTransform>();
        labelRect->SetAnchors({0, 0}, {1, 1});
        labelRect->SetSizeDelta({-2 * margin, -2 * margin});
        auto* text = label->AddComponent<eng::Text>();
        text->SetFontSize(kFontSize);
        text->SetHorizontalOverflow(wrap);
        auto* local = element->AddComponent<Torvik::LocalTextUi>();
        local->stringKey = std::move(key);
        local->displayText = text;
        element->SetActive(true);
        return local;
    }
    static eng::Text& Shown(const Torvik::LocalTextUi* t) { return *t->displayText.Get(); }

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
    eng::Canvas* canvas_ = nullptr;
};

} // namespace text_test
