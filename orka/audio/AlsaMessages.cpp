#include "orka/audio/AlsaMessages.h"

// alsa/error.h uses va_list without declaring it.
// clang-format off
#include <cstdarg>
#include <alsa/error.h>
// clang-format on
#include <dlfcn.h>

namespace Orka::Audio
{

namespace
{

void Quiet(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void SilenceAlsaMessages()
{
    static const bool s_Done = []
    {
        // Kept loaded: the handler is the library's process-wide state.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (alsa == nullptr)
            return false;
        using SetHandler = int (*)(snd_lib_error_handler_t);
        auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        return set != nullptr && set(Quiet) == 0;
    }();
    (void)s_Done;
}

} // namespace Orka::Audio
