#include "framework/http/http_log.h"

#include "platform/base/ascii.h"
#include "platform/data/utf8.h"

namespace Torvik::HttpLog {

bool IsSensitiveName(std::string_view name) {
    const std::string n = eng::AsciiLower(name);
    if (n == "authorization" || n == "proxy-authorization" || n == "cookie" || n == "set-cookie") {
        return true;
    }
    for (std::string_view word : {"token", "key", "secret", "password"}) {
        if (n.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

Headers MaskHeaders(const Headers& headers) {
    Headers out = headers;
    for (auto& [name, value] : out) {
        if (IsSensitiveName(name)) {
            value = kMask;
        }
    }
    return out;
}

std::string MaskUrl(std::string_view url) {
    std::string out;
    // user:password@host
    const std::size_t schemeEnd = url.find("://");
    std::size_t authorityStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
    const std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    const std::string_view authority =
        url.substr(authorityStart,
                   authorityEnd == std::string_view::npos ? std::string_view::npos : authorityEnd - authorityStart);
    const std::size_t at = authority.rfind('@');
    out += url.substr(0, authorityStart);
    if (at != std::string_view::npos) {
        out += kMask;
        out += authority.substr(at);
    } else {
        out += authority;
    }
    if (authorityEnd == std::string_view::npos) {
        return out;
    }
    std::string_view rest = url.substr(authorityEnd);
    const std::size_t query = rest.find('?');
    if (query == std::string_view::npos) {
        out += rest;
        return out;
    }
    out += rest.substr(0, query + 1);
    rest.remove_prefix(query + 1);
    std::string_view fragment;
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        fragment = rest.substr(hash);
        rest = rest.substr(0, hash);
    }
    bool first = true;
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        if (!first) {
            out += '&';
        }
        first = false;
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && IsSensitiveName(pair.substr(0, eq))) {
            out += pair.substr(0, eq + 1);
            out += kMask;
        } else {
            out += pair;
        }
        if (amp == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(amp + 1);
    }
    out += fragment;
    return out;
}

bool LooksLikeText(std::string_view body) {
    for (std::size_t i = 0; i < body.size();) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
                return false;
            }
            ++i;
            continue;
        }
        const std::size_t n = eng::utf8::SequenceLength(body, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::string LoggedBody(std::string_view body) {
    // A cap that cuts a multi-byte character still leaves the text check to the whole body.
    if (!LooksLikeText(body)) {
        return {};
    }
    if (body.size() <= kMaxLoggedBody) {
        return std::string(body);
    }
    std::size_t cut = kMaxLoggedBody;
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) {
        --cut; // do not split a UTF-8 sequence
    }
    return std::string(body.substr(0, cut)) + "\xE2\x80\xA6 (" + std::to_string(body.size()) + " bytes)";
}

} // namespace Torvik::HttpLog
