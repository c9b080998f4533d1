#pragma once
// A hidden SDL window with an OpenGL 3.3 core context on the offscreen video
// driver (Mesa's software rasteriser, no display needed) and a device over
// it. Header-only so other test folders can include it; link SDL2 and
// orka_device.
//
//   PyreTest::CGlTestContext gl(64, 48);
//   ASSERT_TRUE(gl.Ok()) << gl.Error();
//   IDevice& dev = *gl.Device();
//   dev.Clear(kClearTarget, 0xFF0000FF, 1.0f);
//   TImage img = dev.ReadPixels();

#include "orka/pyre/device/GlDevice.h"

#include <SDL2/SDL.h>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace PyreTest
{

class CGlTestContext
{
public:
    explicit CGlTestContext(std::uint32_t width = 64, std::uint32_t height = 48,
                            bool forceVertexStageClipFix = false)
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            m_Error = std::string("SDL video: ") + SDL_GetError();
            return;
        }
        // Keep the video subsystem and the GL library loaded for the whole
        // process: unloading the driver between tests would leave its
        // allocations without symbols, and leak checks could not tell them
        // apart from ours.
        static const bool s_KeepLoaded =
            SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
        (void)s_KeepLoaded;
        m_VideoStarted = true;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        m_Window = SDL_CreateWindow("test", 0, 0, static_cast<int>(width), static_cast<int>(height),
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_Window)
        {
            m_Error = std::string("SDL window: ") + SDL_GetError();
            return;
        }
        m_Context = SDL_GL_CreateContext(m_Window);
        if (!m_Context)
        {
            m_Error = std::string("GL context: ") + SDL_GetError();
            return;
        }
        SDL_GL_MakeCurrent(m_Window, m_Context);
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(m_Window, &w, &h);
        Orka::Pyre::Device::TGlDeviceOptions options;
        options.BackBufferWidth = static_cast<std::uint32_t>(w);
        options.BackBufferHeight = static_cast<std::uint32_t>(h);
        options.ForceVertexStageClipFix = forceVertexStageClipFix;
        m_Device = Orka::Pyre::Device::CreateGlDevice(options);
        if (!m_Device)
        {
            m_Error = "the GL device could not be created";
        }
    }

    ~CGlTestContext()
    {
        m_Device.reset();
        if (m_Context)
        {
            SDL_GL_MakeCurrent(m_Window, nullptr);
            SDL_GL_DeleteContext(m_Context);
        }
        if (m_Window)
        {
            SDL_DestroyWindow(m_Window);
        }
        if (m_VideoStarted)
        {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    CGlTestContext(const CGlTestContext&) = delete;
    CGlTestContext& operator=(const CGlTestContext&) = delete;

    bool Ok() const { return m_Device != nullptr; }
    const std::string& Error() const { return m_Error; }
    Orka::Pyre::Device::IDevice* Device() const { return m_Device.get(); }
    SDL_Window* Window() const { return m_Window; }

    // Directory of the source tree (set by CTest), for sample files.
    static std::string SourceDir()
    {
        const char* dir = std::getenv("PYRE_SOURCE_DIR");
        return dir ? dir : ".";
    }

private:
    SDL_Window* m_Window = nullptr;
    SDL_GLContext m_Context = nullptr;
    std::unique_ptr<Orka::Pyre::Device::IDevice> m_Device;
    std::string m_Error;
    bool m_VideoStarted = false;
};

} // namespace PyreTest
