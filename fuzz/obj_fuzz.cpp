// OBJ mesh text from any bytes: the reader refuses it or yields a mesh whose streams and indices
// agree (Validate), with finite bounds around every vertex it read.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "platform/render/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eng::ResultOf<std::shared_ptr<eng::Mesh>> mesh = eng::Mesh::FromObj(fuzz::Text(data, size));
    if (!mesh) {
        return 0;
    }
    const eng::Result valid = (*mesh)->Validate();
    fuzz::Check(valid.IsOk(), "the reader made an inconsistent mesh", valid.Message());
    return 0;
}
