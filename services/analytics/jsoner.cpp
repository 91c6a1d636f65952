#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/base/log.h"
#include "platform/data/json_writer.h"
#include "services/analytics/analytics.h"
#include "services/analytics/analytics_names.h"

namespace Infrastructure {

namespace {

constexpr std::size_t kMemberCapacity = 64;

// Numbers between these decimal exponents are written without an exponent.
constexpr int kPlainMinExponent = -5;
constexpr int kPlainMaxExponent = 6;

template <class T>
std::string IntegerText(T value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string Analytics::ProviderNames(Provider providers) {
    std::string names;
    const auto add = [&names](std::string_view name) {
        if (!names.empty()) {
            names += ',';
        }
        names += name;
    };
    if (Has(providers, Provider::Default) || Has(providers, Provider::Firebase)) {
        add(AnalyticsNames::kFirebase);
    }
    if (Has(providers, Provider::Yandex)) {
        add(AnalyticsNames::kYandex);
    }
    if (Has(providers, Provider::Appsflyer)) {
        add(AnalyticsNames::kAppsflyer);
    }
    if (Has(providers, Provider::Tenjin)) {
        add(AnalyticsNames::kTenjin);
    }
    return names;
}

Analytics::Jsoner::Jsoner() {
    members_.reserve(kMemberCapacity);
}

std::string Analytics::Jsoner::QuoteString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    eng::AppendJsonString(out, text);
    return out;
}

std::string Analytics::Jsoner::FormatNumber(float value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    char buffer[64];
    const auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(scientific.ptr - buffer));
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    if (value != 0 && (exponent < kPlainMinExponent || exponent > kPlainMaxExponent)) {
        return std::string(text);
    }
    const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, fixed.ptr);
}

Analytics::Jsoner& Analytics::Jsoner::Add(std::string_view key, std::string_view value) {
    std::string member = QuoteString(key);
    member += ':';
    eng::AppendJsonString(member, value);
    members_.push_back(std::move(member));
    return *this;
}

Analytics::Jsoner& Analytics::Jsoner::Add(std::string_view key, std::int32_t value) {
    members_.push_back(QuoteString(key) + ':' + IntegerText(value));
    return *this;
}

Analytics::Jsoner& Analytics::Jsoner::Add(std::string_view key, std::int64_t value) {
    members_.push_back(QuoteString(key) + ':' + IntegerText(value));
    return *this;
}

Analytics::Jsoner& Analytics::Jsoner::Add(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        return Add(key, std::string_view(FormatNumber(value))); // JSON has no number for these
    }
    members_.push_back(QuoteString(key) + ':' + FormatNumber(value));
    return *this;
}

void Analytics::Jsoner::AddParams(const Params& params) {
    if (params.empty()) {
        return;
    }
    if (params.size() % 2 != 0) {
        eng::Log::Error(AnalyticsNames::kParamsNotPaired);
        return;
    }
    for (std::size_t i = 0; i < params.size(); i += 2) {
        const Param& key = params[i];
        const Param& value = params[i + 1];
        if (key.Kind() != Param::KindType::Text) {
            continue;
        }
        switch (value.Kind()) {
        case Param::KindType::Text:
            Add(key.Text(), std::string_view(value.Text()));
            break;
        case Param::KindType::Int:
            Add(key.Text(), static_cast<std::int32_t>(value.Integer()));
            break;
        case Param::KindType::Long:
            Add(key.Text(), value.Integer());
            break;
        case Param::KindType::Float:
            Add(key.Text(), value.Real());
            break;
        case Param::KindType::None:
        case Param::KindType::Unsupported:
            break;
        }
    }
}

std::string Analytics::Jsoner::GetJsonAndClear() {
    std::string json = "{";
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (i > 0) {
            json += ',';
        }
        json += members_[i];
    }
    json += '}';
    members_.clear();
    return json;
}

} // namespace Infrastructure
