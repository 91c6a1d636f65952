// The simulated plug-in's behaviour file from any text, laid over the defaults as a layer. A layer
// changes only what it names, so laying the same text again changes nothing, and the behaviour that
// results, written out, reads over the defaults into the same behaviour without error.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/data/fields.h"
#include "platform/native/simulated_plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view layer = fuzz::Text(data, size);
    eng::SimulationBehaviour once;
    (void)eng::SimulatedPlugin::ApplyBehaviour(layer, once);
    const std::string text = eng::ToJson(once);

    eng::SimulationBehaviour twice = once;
    (void)eng::SimulatedPlugin::ApplyBehaviour(layer, twice);
    fuzz::Check(eng::ToJson(twice) == text, "laying the same layer twice changes the behaviour",
                text + "\n" + eng::ToJson(twice));

    eng::SimulationBehaviour reread;
    const eng::Result read = eng::SimulatedPlugin::ApplyBehaviour(text, reread);
    fuzz::Check(read.IsOk(), "the written behaviour does not read", read.Message() + "\n" + text);
    fuzz::Check(eng::ToJson(reread) == text, "the written behaviour reads back changed",
                text + "\n" + eng::ToJson(reread));
    return 0;
}
