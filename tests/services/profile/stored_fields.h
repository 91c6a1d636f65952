#pragma once
// The stored profile's member names in the order they are written, kept once for every test of the
// stored form (the infrastructure's record here, the game's record after it in tests/game/config).

#include <map>
#include <string>
#include <string_view>

#include "platform/data/json_reader.h"
#include "platform/data/json_writer.h"

namespace Infrastructure::testing {

inline constexpr std::string_view kBaseRecordFields =
    "version,sessions,level,score,highScore,campainLevel,campainScore,campainHighScore,challengeLevel,"
    "challengeScore,challengeHighScore,gems,coins,keys,instagram,items,values";

// The member names of a JSON object text in order, joined by commas ("" for anything else).
inline std::string MemberNames(std::string_view json) {
    std::string names;
    eng::ResultOf<eng::json::Value> doc = eng::json::Parse(json);
    if (doc && doc->IsObject()) {
        for (const eng::json::Member& m : doc->Members()) {
            names += (names.empty() ? "" : ",") + m.name;
        }
    }
    return names;
}

// Each member of a JSON object text written back as compact text, by name.
inline std::map<std::string, std::string, std::less<>> MemberTexts(std::string_view json) {
    std::map<std::string, std::string, std::less<>> out;
    eng::ResultOf<eng::json::Value> doc = eng::json::Parse(json);
    if (doc && doc->IsObject()) {
        for (const eng::json::Member& m : doc->Members()) {
            out[m.name] = eng::json::Write(m.value);
        }
    }
    return out;
}

} // namespace Infrastructure::testing
