#pragma once
// Localized texts on UI and world objects.
//
// A LocalText shows either the string of its `stringKey` in LocalKit or a text set by code (on an
// element without a key: displaying reloads the key), optionally composite-formatted with arguments
// (framework/helpers/composite_format.h), shaped for right-to-left languages (text/text_shaper.h) and,
// with `autoRtl`, with its alignment mirrored to the language direction.
//
// The component is disabled almost all the time: displaying enables it, and at the end of that frame
// it measures itself once (UpdateRectSize) and disables itself again, so a text costs nothing in frames
// it did not change. Enabling is the activation step: a keyed element reloads its string and displays
// it. Language changes (LocalKit::SetLanguageIndex) and size changes of the element's rectangle reach
// disabled components too.
//
// The three text components run at execution order -2, before ordinary components (0), so texts are
// filled before those read or resize them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/helpers/composite_format.h"
#include "framework/ui/base.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/math/vector.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/text.h"
#include "platform/ui/text_measurer.h"

namespace Torvik {

class LocalText : public Base {
public:
    static constexpr int kExecutionOrder = -2;

    bool autoRtl = false;    // mirror the alignment to the language direction
    bool autoWidth = false;  // resize the element's width to the text
    bool autoHeight = false; // resize the element's height to the text
    std::string stringKey;   // key in LocalKit; empty for texts set by code
    std::string textbase;    // the unformatted text now shown
    // Format arguments; none means the text is shown as it is, braces included.
    std::optional<std::vector<FormatArg>> localargs;
    // Arguments authored in a template, which become `localargs` when the element wakes: a text of
    // digits (with an optional leading minus) that fits 64 bits is a whole number, so number formats
    // apply; anything else is a text. None authored leaves `localargs` unset.
    std::vector<std::string> formatArgs;

    int ExecutionOrder() const override { return kExecutionOrder; }
    void Awake() override;
    // The activation step.
    void OnEnable() override;
    // Measures (UpdateRectSize) and disables the component.
    void OnEndOfFrame() override;

    // Fits the element's rectangle to the text (autoWidth, autoHeight).
    virtual void UpdateRectSize() = 0;
    // Puts the text on the element; the base only enables the component.
    virtual void DisplayText();
    // Clears the arguments; a text other than the one shown replaces it and is displayed.
    virtual void SetText(std::string text);
    // Keeps the arguments, reloads a keyed element's string and displays it formatted.
    virtual void SetFormatedText(std::vector<FormatArg> args);
    // Makes the element show `key`'s string from now on, formatted with `args` when they are set
    // (none: shown as it is, braces included), and displays it; language changes follow the new key.
    void SetKey(std::string key, std::optional<std::vector<FormatArg>> args = std::nullopt);
    // Reformats or reloads a keyed element after a language change; an element without a key keeps
    // its text.
    virtual void OnLanguageChanged();

    // Runs the language-changed step on every LocalText of the active objects of both scenes,
    // enabled or not.
    static void LanguageChanged();

protected:
    // `textbase` formatted with `localargs` when they are set.
    std::string FormattedText() const;

private:
    eng::Subscription sizeChanged_;
};

// What the UI text is measured with, captured from its element once (a later resize of the element
// leaves it as it was).
struct TextGenerationSettings {
    bool captured = false;
    std::string font; // resource path; empty for the default font
    float fontSize = 14;
    float lineSpacing = 1;
    eng::Vector2 generationExtents; // the element's size in canvas units
    float scaleFactor = 1;          // the canvas's pixels per canvas unit
    eng::HorizontalWrapMode horizontalOverflow = eng::HorizontalWrapMode::Wrap;

    // The style at the scale of the canvas: widths measured with it are in pixels, like the limit.
    eng::TextStyle Style() const { return {font, fontSize * scaleFactor, lineSpacing}; }
};

// Drives a UI text element. Right-to-left texts in an element that wraps are broken into lines here,
// from the end of each shaped line (see WrapLine), and the element's own wrapping is switched off
// while they are shown so those lines are not broken again; its authored mode comes back for
// left-to-right texts.
class LocalTextUi final : public LocalText {
public:
    static constexpr std::size_t kLinesCapacity = 50;

    eng::Ref<eng::Text> displayText;
    ENG_FIELDS(autoRtl, autoWidth, autoHeight, stringKey, textbase, formatArgs, displayText)

    LocalTextUi() { linesCache_.reserve(kLinesCapacity); }

    void DisplayText() override;
    // With autoWidth the element's width becomes the text's preferred width plus, when the text is
    // stretched across the element, the margins around it; autoHeight does the same vertically.
    void UpdateRectSize() override;
    // Mirrors, shapes and (right to left, wrapping, width above 0) re-wraps `text`, then puts it on
    // the element. An empty text is put on unchanged.
    void SetTextAndWrap(const std::string& text);

    // Re-wraps one shaped (visual-order) line with the captured settings and the current measurer.
    std::string WrapLine(std::string_view line);
    // Breaks a visual-order line from its end: the words are taken from last to first, each adding
    // the advance of " " plus its own width to the line's sum, and a line closes before the word that
    // would take the sum above the limit. The limit is the settings' horizontal extent when above 20
    // (else 99999, no wrap), times the scale factor. A word wider than the limit stands alone. The
    // closed lines are appended to `lines` and returned joined with "\n", the first read first.
    static std::string WrapLine(std::string_view line, const TextGenerationSettings& settings,
                                const eng::TextMeasurer& measurer, std::vector<std::string>& lines);

    const TextGenerationSettings& Settings() const { return settings_; }

private:
    void CaptureSettings(const eng::Text& text);

    TextGenerationSettings settings_;
    std::vector<std::string> linesCache_;
};

// Drives a three-dimensional text mesh: never wrapped or resized, and displaying does not enable
// the component.
class LocalTextMesh final : public LocalText {
public:
    eng::Ref<eng::TextMesh> displayText;
    ENG_FIELDS(autoRtl, autoWidth, autoHeight, stringKey, textbase, formatArgs, displayText)

    void DisplayText() override;
    void UpdateRectSize() override {}
};

} // namespace Torvik
