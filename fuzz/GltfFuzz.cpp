// Fuzz target for the glTF reader (tinygltf behind our own layer): the input
// is read as a .gltf or .glb (the bytes tell which), and every buffer file it
// names is served the same bytes, so that external buffers are exercised
// too. A damaged input must be refused without a crash, a read of bytes that
// are not there, or an allocation out of proportion to the input; what is
// read must keep the model's invariants.

#include "fuzz/ModelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return PyreFuzz::FuzzModelFile("fuzz/model.gltf", data, size);
}
