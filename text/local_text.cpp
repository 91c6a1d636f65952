/*
 * Turns a key or a plain text, with optional arguments, into what a UI text or a text mesh shows.
 * The setters, OnEnable and a language change update textbase and localargs and then call
 * DisplayText, which formats the text, fits its alignment and shapes it for right-to-left
 * languages. The UI variant also breaks right-to-left lines itself and enables the component,
 * which requests the size pass: OnEndOfFrame fits the rectangle to the text and disables the
 * component again.
 */
#include "text/local_text.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>
#include <utility>

#include "framework/helpers/text_ex.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "text/local_kit.h"
#include "text/text_shaper.h"

namespace Torvik {

namespace {

// Below or at this horizontal extent the settings do not limit the line.
constexpr float kNarrowestExtent = 20;
// The line width used for such narrow extents, large enough that ordinary lines stay whole.
constexpr float kUnlimitedWidth = 99999;

float Width(std::string_view text, const eng::TextStyle& style, const eng::TextMeasurer& measurer) {
    return measurer.Measure(text, style).x;
}

// The advance of one space between two letters: some measurers answer 0 for a lone space.
float SpaceAdvance(const eng::TextStyle& style, const eng::TextMeasurer& measurer) {
    return Width("x x", style, measurer) - Width("xx", style, measurer);
}

// An optional minus followed by digits becomes a number, everything else stays text: "12" and "-3"
// are numbers, "1.5", "+5" and "-" are not. "007" turns into 7, and a number too large for long
// long stays text because from_chars reports it as out of range.
FormatArg AuthoredArg(const std::string& text) {
    const std::size_t sign = text.starts_with('-') ? 1 : 0;
    long long value = 0;
    const char* end = text.data() + text.size();
    // The size check comes first because all_of accepts an empty range: without it "" and "-"
    // would count as digits.
    if (text.size() > sign && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(sign), text.end(),
                                          [](char c) { return c >= '0' && c <= '9'; })) {
        if (const auto [ptr, ec] = std::from_chars(text.data(), end, value); ec == std::errc() && ptr == end) {
            return value;
        }
    }
    return text;
}

// Without a RectTransform the result is an empty rectangle, whose width of 0 makes SetTextAndWrap
// leave the line breaks alone.
eng::Rect RectOf(const eng::Component& c) {
    const auto* rt = c.SceneObject().GetComponent<eng::RectTransform>();
    return rt != nullptr ? rt->Rect() : eng::Rect{};
}

} // namespace

void LocalText::Awake() {
    // Arguments set from code before Awake take precedence over the authored ones.
    if (!formatArgs.empty() && !localargs) {
        std::vector<FormatArg> args;
        args.reserve(formatArgs.size());
        for (const std::string& a : formatArgs) {
            args.push_back(AuthoredArg(a));
        }
        localargs = std::move(args);
    }
    if (eng::RectTransform* rt = RectTransform()) {
        sizeChanged_ = rt->OnSizeChanged().Subscribe([this](eng::Vector2) { DisplayText(); });
    }
}

void LocalText::OnEnable() {
    if (!stringKey.empty()) {
        textbase = LocalKit::Get(stringKey);
    }
    DisplayText();
}

void LocalText::OnEndOfFrame() {
    // Resizing can raise OnSizeChanged, whose handler calls DisplayText and enables the component
    // again. Disabling comes after it so that the pass ends here instead of repeating on the next
    // frame.
    UpdateRectSize();
    SetEnabled(false);
}

void LocalText::DisplayText() {
    SetEnabled(true);
}

// The key is left as it is: while one is set, the next OnEnable or language change puts the key's
// text back.
void LocalText::SetText(std::string text) {
    localargs.reset();
    if (text == textbase) {
        return;
    }
    textbase = std::move(text);
    DisplayText();
}

void LocalText::SetFormatedText(std::vector<FormatArg> args) {
    localargs = std::move(args);
    if (!stringKey.empty()) {
        textbase = LocalKit::Get(stringKey);
    }
    DisplayText();
}

void LocalText::SetKey(std::string key, std::optional<std::vector<FormatArg>> args) {
    stringKey = std::move(key);
    localargs = std::move(args);
    textbase = LocalKit::Get(stringKey);
    DisplayText();
}

void LocalText::OnLanguageChanged() {
    if (stringKey.empty()) {
        return;
    }
    if (localargs) {
        // The parameter is taken by value, so the arguments are copied before the member is
        // overwritten.
        SetFormatedText(*localargs);
        return;
    }
    textbase = LocalKit::Get(stringKey);
    DisplayText();
}

void LocalText::LanguageChanged() {
    std::vector<eng::Ref<LocalText>> texts;
    for (LocalText* t : eng::World::Current().FindObjectsOfType<LocalText>()) {
        texts.emplace_back(t);
    }
    // A step may create or destroy objects; a text destroyed meanwhile is skipped.
    for (const eng::Ref<LocalText>& t : texts) {
        if (t.Alive()) {
            t.Get()->OnLanguageChanged();
        }
    }
}

// Formatting runs only when an argument list is set, even an empty one. Without a list, braces in
// the text are shown as they are.
std::string LocalText::FormattedText() const {
    return localargs ? CompositeFormat::Format(textbase, *localargs) : textbase;
}

// Must run before the first SetTextAndWrap, and once: that method switches the element to
// Overflow, so a later capture would lose the authored Wrap mode and right-to-left text would no
// longer be broken into lines.
void LocalTextUi::CaptureSettings(const eng::Text& text) {
    settings_.captured = true;
    settings_.font = text.Font().path;
    settings_.fontSize = static_cast<float>(text.FontSize());
    settings_.lineSpacing = text.LineSpacing();
    settings_.generationExtents = RectOf(text).Size();
    const auto* canvas = text.SceneObject().GetComponentInParent<eng::Canvas>();
    settings_.scaleFactor = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    settings_.horizontalOverflow = text.HorizontalOverflow();
}

void LocalTextUi::DisplayText() {
    eng::Text* text = displayText.Get();
    if (text == nullptr) {
        return;
    }
    // Every UI text has a font (an empty path is the default one), so the capture always succeeds.
    if (!settings_.captured) {
        CaptureSettings(*text);
    }
    SetTextAndWrap(FormattedText());
    SetEnabled(true);
}

void LocalTextUi::SetTextAndWrap(const std::string& text) {
    eng::Text* element = displayText.Get();
    if (element == nullptr) {
        return;
    }
    if (text.empty()) {
        element->SetText(text);
        return;
    }
    const bool rtl = LocalKit::IsRtl();
    if (autoRtl) {
        TextEx::FitAlignment(element, rtl);
    }
    // Shaping comes before wrapping, so that words are measured in the form in which they are
    // drawn.
    std::string shaped = rtl ? TextShaper::Current().ShapeText(text, true) : text;
    if (settings_.horizontalOverflow == eng::HorizontalWrapMode::Wrap && rtl && RectOf(*element).width > 0) {
        linesCache_.clear();
        std::string wrapped;
        std::size_t start = 0;
        // The "<=" keeps a trailing line break: for "a\n" a last round with an empty piece runs,
        // and the result is "a\n" again.
        while (start <= shaped.size()) {
            const std::size_t end = std::min(shaped.find('\n', start), shaped.size());
            if (start > 0) {
                wrapped += '\n';
            }
            wrapped += WrapLine(std::string_view(shaped).substr(start, end - start));
            start = end + 1;
        }
        // The breaks are already in the text; the element must not wrap the lines a second time.
        element->SetHorizontalOverflow(eng::HorizontalWrapMode::Overflow);
        element->SetText(std::move(wrapped));
        return;
    }
    // Restores the captured mode, which matters after a switch from a wrapped right-to-left
    // language to a left-to-right one.
    element->SetHorizontalOverflow(settings_.horizontalOverflow);
    element->SetText(std::move(shaped));
}

std::string LocalTextUi::WrapLine(std::string_view line) {
    return WrapLine(line, settings_, eng::TextMeasurer::Current(), linesCache_);
}

// Fills lines greedily from the last word to the first, since shaped right-to-left text begins at
// its right end. With words 30 wide, a space of 5 and a limit of 75, "aaa bbb ccc" sums to 35, 70,
// then 105: "bbb ccc" becomes the first line and "aaa" the second.
std::string LocalTextUi::WrapLine(std::string_view line, const TextGenerationSettings& settings,
                                  const eng::TextMeasurer& measurer, std::vector<std::string>& lines) {
    const eng::TextStyle style = settings.Style();
    const float space = SpaceAdvance(style, measurer);
    const float extent = settings.generationExtents.x;
    const float limit = (extent > kNarrowestExtent ? extent : kUnlimitedWidth) * settings.scaleFactor;

    std::vector<std::string_view> words;
    // Two spaces in a row yield an empty word, so joining restores both, and an empty line yields
    // one empty word and thus one empty line.
    for (std::size_t start = 0; start <= line.size();) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, end - start));
        start = end + 1;
    }

    // The list may already hold the lines of earlier paragraphs; just those added from here on are
    // joined.
    const std::size_t first = lines.size();
    std::string current;
    bool hasWords = false;
    float sum = 0;
    for (std::size_t i = words.size(); i > 0;) {
        const std::string_view word = words[i - 1];
        sum += space + Width(word, style, measurer);
        // A word wider than the limit is still placed when the line is empty. Without hasWords it
        // would be retried forever.
        if (sum > limit && hasWords) {
            lines.push_back(std::move(current));
            current.clear();
            hasWords = false;
            sum = 0;
            continue; // the same word again, on the new line
        }
        std::string line(word);
        if (hasWords) {
            line += ' ';
            line += current;
        }
        current = std::move(line);
        hasWords = true;
        --i;
    }
    if (hasWords) {
        lines.push_back(std::move(current));
    }

    std::string joined;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) {
            joined += '\n';
        }
        joined += lines[i];
    }
    return joined;
}

// Margins are the part of the size difference that stretches with the anchors. With a span of 1, a
// rectangle of 120 around a text rectangle of 100 keeps its 20, so a preferred width of 150 gives
// 170; with a span of 0 it gives 150.
void LocalTextUi::UpdateRectSize() {
    const eng::Text* text = displayText.Get();
    eng::RectTransform* rt = RectTransform();
    if (text == nullptr || rt == nullptr) {
        return;
    }
    const auto* textRect = text->SceneObject().GetComponent<eng::RectTransform>();
    if (textRect == nullptr) {
        return;
    }
    const eng::Vector2 span = textRect->AnchorMax() - textRect->AnchorMin();
    if (autoWidth) {
        const float margins = (rt->Rect().width - textRect->Rect().width) * span.x;
        rt->SetSizeWithCurrentAnchors(eng::RectAxis::Horizontal, margins + text->PreferredWidth());
    }
    // Height follows width because a new width can change the line breaks and with them the
    // preferred height.
    if (autoHeight) {
        const float margins = (rt->Rect().height - textRect->Rect().height) * span.y;
        rt->SetSizeWithCurrentAnchors(eng::RectAxis::Vertical, margins + text->PreferredHeight());
    }
}

// Does no wrapping and does not enable the component, so it requests no size pass.
void LocalTextMesh::DisplayText() {
    eng::TextMesh* mesh = displayText.Get();
    if (mesh == nullptr) {
        return;
    }
    const bool rtl = LocalKit::IsRtl();
    if (autoRtl) {
        TextEx::FitAlignment(mesh, rtl);
    }
    const std::string text = FormattedText();
    mesh->text = rtl ? TextShaper::Current().ShapeText(text, true) : text;
}

} // namespace Torvik
