#pragma once
// An SDL2 window with a current OpenGL 3.3 core context: windowed or full
// screen, or headless through SDL's offscreen video driver (no display needed,
// rendering on Mesa's software rasteriser). One per process.

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace Orka::Shell
{

struct TGLWindowOptions
{
    std::string Title = "Pyre";
    std::uint32_t Width = 640;
    std::uint32_t Height = 480;
    bool FullScreen = false;
    bool HideCursor = false;
    // Use SDL's offscreen driver: no window on screen, no display required.
    bool Headless = false;
    bool Resizable = false;
    // Synchronise buffer swaps with the display (ignored when headless).
    bool VSync = false;
};

class CGLWindow
{
public:
    // Opens the window and makes its context current. On failure the object is
    // not open (IsOpen() false) and GetError() says why.
    explicit CGLWindow(const TGLWindowOptions& options);
    ~CGLWindow();
    CGLWindow(const CGLWindow&) = delete;
    CGLWindow& operator=(const CGLWindow&) = delete;

    bool IsOpen() const { return m_Context != nullptr; }
    const std::string& GetError() const { return m_Error; }
    bool IsHeadless() const { return m_Headless; }
    // The video driver SDL chose ("x11", "wayland", "offscreen", ...).
    const std::string& GetVideoDriver() const { return m_Driver; }

    // Size of the default framebuffer in pixels.
    std::uint32_t GetDrawableWidth() const;
    std::uint32_t GetDrawableHeight() const;

    void SwapBuffers();
    // Resizes a windowed window (or the offscreen surface).
    void SetSize(std::uint32_t width, std::uint32_t height);
    // Full screen, or back to a window of the size it had before.
    void SetFullScreen(bool fullScreen);
    void SetTitle(const std::string& title);
    void SetCursorVisible(bool visible);
    void MakeCurrent();

    SDL_Window* GetSdlWindow() const { return m_Window; }

    // True when a real display can be opened: SDL's video subsystem starts
    // with a driver other than "offscreen"/"dummy". Then the subsystem stays
    // started, with its connection to the display, for the window that
    // follows: an X server whose last client leaves resets itself and
    // refuses new clients meanwhile (a bare Xvfb does), so a connection
    // closed between the check and the window could cost the window.
    // Otherwise SDL is left as it was found.
    static bool IsDisplayAvailable();

private:
    SDL_Window* m_Window = nullptr;
    void* m_Context = nullptr;
    std::string m_Error;
    std::string m_Driver;
    bool m_Headless = false;
    bool m_OwnsVideo = false;
    // The window's size before it went full screen.
    int m_WindowedWidth = 0;
    int m_WindowedHeight = 0;
};

} // namespace Orka::Shell
