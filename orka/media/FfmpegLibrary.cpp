#include "orka/media/FfmpegLibrary.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace Orka::Media
{

namespace
{

#define PYRE_SONAME(name, major) "lib" name ".so." AV_STRINGIFY(major)

// Dependencies first. The major versions are those of the headers built
// against, so the functions' types are the ones loaded.
constexpr std::array<const char*, 5> kLibraries = {
    PYRE_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    PYRE_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    PYRE_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    PYRE_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    PYRE_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};

#undef PYRE_SONAME

struct SLoaded
{
    SFfmpeg functions;
    std::string error; // empty when loaded
};

SLoaded Load()
{
    SLoaded loaded;
    // Kept loaded for the life of the process: FFmpeg's objects may live
    // until exit.
    std::array<void*, kLibraries.size()> handles{};
    for (std::size_t i = 0; i < kLibraries.size(); ++i)
    {
        handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (handles[i] == nullptr)
        {
            const char* reason = dlerror();
            loaded.error = std::string("cannot load FFmpeg: ") + (reason ? reason : kLibraries[i]);
            return loaded;
        }
    }
    const auto find = [&](const char* name) -> void*
    {
        for (void* handle : handles)
            if (void* address = dlsym(handle, name))
                return address;
        loaded.error = std::string("cannot load FFmpeg: its libraries lack ") + name;
        return nullptr;
    };
#define PYRE_FFMPEG_FIND(name)                                                                     \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(find(#name));                      \
    if (loaded.functions.name == nullptr)                                                          \
        return loaded;
    PYRE_FFMPEG_FUNCTIONS(PYRE_FFMPEG_FIND)
#undef PYRE_FFMPEG_FIND
    return loaded;
}

const SLoaded& Loaded()
{
    static const SLoaded s_Loaded = Load();
    return s_Loaded;
}

} // namespace

bool LoadFfmpeg(std::string& error)
{
    const SLoaded& loaded = Loaded();
    if (loaded.error.empty())
        return true;
    error = loaded.error;
    return false;
}

const SFfmpeg& Ff()
{
    const SLoaded& loaded = Loaded();
    if (!loaded.error.empty())
    {
        std::fprintf(stderr, "pyre: %s\n", loaded.error.c_str());
        std::abort();
    }
    return loaded.functions;
}

} // namespace Orka::Media
