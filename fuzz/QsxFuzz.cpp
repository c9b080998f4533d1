// Fuzz target for the QSX scene reader: reads a scene from memory, and the
// same bytes again through the file-opening path. A damaged input must be
// refused (or read in part) without a crash, a read of bytes that are not
// there, or an allocation out of proportion to the input; both paths must
// read the same scene.

#include "orka/objects/SceneFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string WriteBack(const Orka::Objects::CScene& scene)
{
    std::string bytes;
    Orka::Objects::CArchiveWriter out(bytes);
    // What was read writes back without failing.
    if (!Orka::Objects::WriteScene(out, scene))
        std::abort();
    return bytes;
}

// One scratch file per process, removed at exit.
struct SScratchFile
{
    SScratchFile()
    {
        std::string pattern = "/tmp/pyre-qsxfuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        path = pattern;
    }
    ~SScratchFile() { ::unlink(path.c_str()); }
    std::string path;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SScratchFile scratch;
    Orka::Objects::CScene scene;
    const bool read = Orka::Objects::ReadSceneMemory(data, size, scene);
    // The camera is always usable as a pair, whatever was read.
    if (scene.m_Projections->size() != scene.m_Views->size())
        std::abort();
    const std::string bytes = WriteBack(scene);

    std::FILE* file = std::fopen(scratch.path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    Orka::Objects::CScene fromFile;
    if (Orka::Objects::ReadSceneFile(scratch.path, fromFile) != read ||
        WriteBack(fromFile) != bytes)
        std::abort();
    return 0;
}
