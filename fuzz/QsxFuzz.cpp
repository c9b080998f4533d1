// Fuzz target for the QSX scene reader: reads a scene from memory. A damaged
// input must be refused (or read in part) without a crash, a read of bytes
// that are not there, or an allocation out of proportion to the input.

#include "orka/objects/SceneFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Orka::Objects::CScene scene;
    Orka::Objects::ReadSceneMemory(data, size, scene);
    // The camera is always usable as a pair, whatever was read.
    if (scene.m_Projections->size() != scene.m_Views->size())
        std::abort();
    // What was read writes back without failing.
    std::string bytes;
    Orka::Objects::CArchiveWriter out(bytes);
    if (!Orka::Objects::WriteScene(out, scene))
        std::abort();
    return 0;
}
