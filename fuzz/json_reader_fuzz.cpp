// The JSON reader on any bytes: it either refuses the text or yields a document that the writer puts
// out as text that reads back and writes out again unchanged, and whose members are all found by name.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/data/json_reader.h"
#include "platform/data/json_writer.h"

namespace {

std::string WriteText(const eng::json::Value& value) {
    eng::JsonWriter writer;
    writer.Value(value);
    return writer.TakeText();
}

void CheckLookups(const eng::json::Value& value) {
    if (value.IsObject()) {
        for (const eng::json::Member& m : value.Members()) {
            fuzz::Check(value.Find(m.name) == &m.value, "Find misses a member", m.name);
            CheckLookups(m.value);
        }
    } else if (value.IsArray()) {
        for (const eng::json::Value& item : value.Items()) {
            CheckLookups(item);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    // A shallow limit takes the refusal path that deep documents take at the default one.
    (void)eng::json::Parse(text, {.maxDepth = 4});

    eng::ResultOf<eng::json::Value> doc = eng::json::Parse(text);
    if (!doc) {
        return 0;
    }
    CheckLookups(*doc);
    const std::string once = WriteText(*doc);
    eng::ResultOf<eng::json::Value> again = eng::json::Parse(once);
    fuzz::Check(again.IsOk(), "the writer's text does not read back",
                again.IsOk() ? once : again.Message() + "\n" + once);
    fuzz::Check(WriteText(*again) == once, "writing what was read changes the text", once);
    return 0;
}
