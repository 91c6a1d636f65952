#pragma once
// The game's translatable strings: one text per language for each key, and the current language.
//
// String files are the resources of the list (Configs/ResourceFiles) under "LocalKit/", its subfolders
// included, the folder matched ignoring case. Each holds one JSON object whose members map a key to an
// array of texts in language-index order:
//     {"daily_reward": ["Daily reward", "Recompensa diaria"]}
// Files are read in the order of their ids, so a key defined twice keeps the file with the larger id.
// A UTF-8 byte order mark and every "\r" are dropped before parsing. A file that is missing or does not
// parse is logged and skipped; the others still load. Inside a file, a member whose value is not an
// array is logged and skipped; an array item that is a number or a boolean becomes its JSON text
// ("3", "true"), any other item that is not a string (null, arrays, objects) an empty text, so the
// later languages keep their columns.
//
// The language index and direction are kept in the preferences ("LocalKit.Index", default 0, and
// "LocalKit.Rtl", greater than 0 for right to left) and read back at start-up.
//
// Main thread only. Reset between tests (table emptied, language 0, left to right).

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/result.h"

namespace Torvik {

class LocalKit {
public:
    static constexpr std::string_view kFolder = "LocalKit";
    static constexpr std::string_view kIndexKey = "LocalKit.Index";
    static constexpr std::string_view kRtlKey = "LocalKit.Rtl";

    // The key's text in the current language; the key itself when the key is unknown or its list
    // has no text at the language index (a negative index included).
    static std::string Get(std::string_view key);
    static bool Exist(std::string_view key);

    // Sets and saves the direction and the index, then tells every LocalText of the scenes.
    static void SetLanguageIndex(int languageIndex, bool rtl);
    static bool IsRtl() { return State().rtl; }
    static int LanguageIndex() { return State().index; }

    // Adds the members of one string file (see the header comment); an entry of an earlier file with
    // the same key is replaced. A text that is not a JSON object changes nothing and fails.
    static eng::Result LoadFromJson(std::string_view json);

    // The start-up step: empties the table, reads the saved language and loads every string file.
    static void OnRuntimeInitialize();
    // Adds OnRuntimeInitialize to the first start-up phase, before any scene exists, and makes the
    // framework's StringTable read this table.
    static void RegisterStartupHooks();

    // The number of keys.
    static std::size_t Count() { return State().strings.size(); }

private:
    struct Table {
        std::unordered_map<std::string, std::vector<std::string>> strings;
        bool rtl = false;
        int index = 0;
    };
    static Table& State();
};

} // namespace Torvik
