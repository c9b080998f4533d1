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

// FFmpeg's libraries look up the symbols they need among their own
// dependencies first (RTLD_DEEPBIND): of the more than a hundred libraries
// they bring, each would otherwise search the program's and SDL's sixty first,
// which makes loading them a third slower. The sanitizers' runtimes refuse
// that flag (they must see every allocation), so sanitized builds go without.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PYRE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define PYRE_SANITIZED 1
#endif
#endif
#ifdef PYRE_SANITIZED
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;
#else
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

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
        handles[i] = dlopen(kLibraries[i], kOpenFlags);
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
