// Fuzz target for the description a recorded chunk carries in its metadata:
// whatever the reader accepts it writes back to the same description.
#include "orka/media/ChunkInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Orka::Media::TChunkInfo info;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (Orka::Media::ParseChunkInfo(text, info, error))
    {
        Orka::Media::TChunkInfo again;
        if (!Orka::Media::ParseChunkInfo(Orka::Media::FormatChunkInfo(info), again, error) ||
            again.First != info.First || again.End != info.End || again.Frames != info.Frames ||
            again.DemoFrames != info.DemoFrames || again.Fps != info.Fps ||
            again.Music != info.Music)
            __builtin_trap();
    }
    else if (error.empty())
    {
        __builtin_trap(); // a refusal always says why
    }
    return 0;
}
