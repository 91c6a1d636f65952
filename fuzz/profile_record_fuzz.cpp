// The stored player record read from any document: the infrastructure's own record or the game's
// (its fields after the base fields), picked by the first byte. Reading fills what it can; whatever
// it filled is written as text that reads back without error into the same record.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/config/profile.h"
#include "platform/data/json_reader.h"
#include "services/profile/profile.h"

namespace {

void RoundTrip(const Infrastructure::Profile::Database& prototype, const eng::json::Value& doc) {
    std::unique_ptr<Infrastructure::Profile::Database> first = prototype.NewOfSameType();
    (void)first->ReadJson(doc); // a partly read record is what the game keeps
    const std::string text = first->ToJsonText();

    eng::ResultOf<eng::json::Value> written = eng::json::Parse(text);
    fuzz::Check(written.IsOk(), "the record's text does not parse", text);
    std::unique_ptr<Infrastructure::Profile::Database> second = prototype.NewOfSameType();
    const eng::Result read = second->ReadJson(*written);
    fuzz::Check(read.IsOk(), "the record's own text does not read", read.Message() + "\n" + text);
    fuzz::Check(second->ToJsonText() == text, "the record changes across a write and a read",
                text + "\n" + second->ToJsonText());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    eng::ResultOf<eng::json::Value> doc = eng::json::Parse(fuzz::Text(data + 1, size - 1));
    if (!doc || !doc->IsObject()) {
        return 0; // refused before the record is read
    }
    if (data[0] % 2 == 0) {
        RoundTrip(Infrastructure::Profile::Database{}, *doc);
    } else {
        RoundTrip(Orra::ProfileModel{}, *doc);
    }
    return 0;
}
