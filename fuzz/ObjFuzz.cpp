// Fuzz target for the OBJ reader (tinyobjloader behind our own layer): the
// input is read as an .obj, and every material library it names is served
// the same bytes, so that material libraries are exercised too (each format
// skips the other's lines). A damaged input must be refused without a crash,
// a read of bytes that are not there, or an allocation out of proportion to
// the input; what is read must keep the model's invariants.

#include "fuzz/ModelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return PyreFuzz::FuzzModelFile("fuzz/model.obj", data, size);
}
