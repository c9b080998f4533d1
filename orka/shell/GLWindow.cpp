/*
 * Owns an SDL window with an OpenGL 3.3 core context, on a real display or offscreen. The
 * constructor starts video, sets the GL attributes, then makes the window and the context; a
 * failure stores a message and stops there, leaving the later handles unset. The other methods
 * therefore test the handles they need, and the destructor releases only what was made. The driver
 * that is running, not the option, decides whether the window counts as headless.
 */
#include "orka/shell/GLWindow.h"

#include <SDL2/SDL.h>
#include <cstring>

namespace Orka::Shell
{

namespace
{

// A null name, as when no hint is set or no driver runs, counts as not offscreen.
bool IsOffscreenDriver(const char* name)
{
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

} // namespace

bool CGLWindow::IsDisplayAvailable()
{
    // When video already runs, its driver gives the answer and nothing is started.
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        return !IsOffscreenDriver(SDL_GetCurrentVideoDriver());
    }
    // An explicit request for the offscreen driver means there is no display to use.
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (IsOffscreenDriver(requested))
    {
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        return false;
    }
    const bool real = !IsOffscreenDriver(SDL_GetCurrentVideoDriver());
    // An offscreen probe is undone, giving its reference back. With a real display the subsystem
    // stays started, and later calls answer from the running driver.
    if (!real)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

CGLWindow::CGLWindow(const TGLWindowOptions& options)
{
    if (options.Headless)
    {
        // SDL reads this hint when the video subsystem starts, so it has to be set before the call
        // below.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        m_Error = std::string("cannot start the video subsystem: ") + SDL_GetError();
        return;
    }
    // Set right after the start succeeds, so that the destructor gives this reference back even
    // when a later step fails.
    m_OwnsVideo = true;
    // The GL driver stays loaded for the life of the process (one extra video
    // reference): unloading it on every window change gains nothing, and a
    // driver unloaded before exit hides its allocations from leak checkers.
    static const bool s_KeepLoaded =
        SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    (void)s_KeepLoaded;
    const char* driver = SDL_GetCurrentVideoDriver();
    m_Driver = driver ? driver : "";
    // Video may already have been running with another driver, or offscreen may have been chosen
    // without the option, so the driver's name is what counts.
    m_Headless = IsOffscreenDriver(driver);

    // The attributes are process-wide and are read when the window and context are created, so
    // they are cleared of earlier settings and set before both.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (m_Headless)
    {
        flags |= SDL_WINDOW_HIDDEN;
    }
    else
    {
        if (options.FullScreen)
        {
            flags |= SDL_WINDOW_FULLSCREEN;
        }
        if (options.Resizable)
        {
            flags |= SDL_WINDOW_RESIZABLE;
        }
    }
    // Kept for SetFullScreen, which needs a size to return to even when the window starts in full
    // screen.
    m_WindowedWidth = static_cast<int>(options.Width);
    m_WindowedHeight = static_cast<int>(options.Height);
    m_Window = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, m_WindowedWidth, m_WindowedHeight, flags);
    if (!m_Window)
    {
        m_Error = std::string("cannot create the window: ") + SDL_GetError();
        return;
    }
    SDL_GLContext context = SDL_GL_CreateContext(m_Window);
    if (!context)
    {
        m_Error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        return;
    }
    m_Context = context;
    SDL_GL_MakeCurrent(m_Window, context);
    // The swap interval applies to the current context, so this follows MakeCurrent.
    SDL_GL_SetSwapInterval(options.VSync && !m_Headless ? 1 : 0);
    if (options.HideCursor && !m_Headless)
    {
        SDL_ShowCursor(SDL_DISABLE);
    }
}

CGLWindow::~CGLWindow()
{
    // Taken down in reverse order of creation: the context is detached and deleted while its
    // window still exists, and video goes last.
    if (m_Context)
    {
        SDL_GL_MakeCurrent(m_Window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
    }
    if (m_Window)
    {
        SDL_DestroyWindow(m_Window);
    }
    if (m_OwnsVideo)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

std::uint32_t CGLWindow::GetDrawableWidth() const
{
    int w = 0, h = 0;
    if (m_Window)
    {
        // The size in pixels, which can differ from the window's size on high-density displays;
        // without a window it stays 0.
        SDL_GL_GetDrawableSize(m_Window, &w, &h);
    }
    return static_cast<std::uint32_t>(w > 0 ? w : 0);
}

std::uint32_t CGLWindow::GetDrawableHeight() const
{
    int w = 0, h = 0;
    if (m_Window)
    {
        SDL_GL_GetDrawableSize(m_Window, &w, &h);
    }
    return static_cast<std::uint32_t>(h > 0 ? h : 0);
}

void CGLWindow::SwapBuffers()
{
    if (m_Window && m_Context)
    {
        SDL_GL_SwapWindow(m_Window);
    }
}

void CGLWindow::SetSize(std::uint32_t width, std::uint32_t height)
{
    if (m_Window)
    {
        SDL_SetWindowSize(m_Window, static_cast<int>(width), static_cast<int>(height));
    }
}

void CGLWindow::SetFullScreen(bool fullScreen)
{
    if (!m_Window || m_Headless)
        return;
    const bool wasFullScreen = (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_FULLSCREEN) != 0;
    // Saved only on a real change to full screen. A second call with true would otherwise store
    // the full-screen size: a 640x480 window could then not get 640x480 back.
    if (fullScreen && !wasFullScreen)
        SDL_GetWindowSize(m_Window, &m_WindowedWidth, &m_WindowedHeight);
    SDL_SetWindowFullscreen(m_Window, fullScreen ? SDL_WINDOW_FULLSCREEN : 0);
    // Back in a window, X11 may leave SDL believing the full-screen size
    // while the window has its old size again: set the size the window had,
    // so that what SDL reports is what is on the screen.
    if (!fullScreen && wasFullScreen)
        SDL_SetWindowSize(m_Window, m_WindowedWidth, m_WindowedHeight);
}

void CGLWindow::SetTitle(const std::string& title)
{
    if (m_Window)
    {
        SDL_SetWindowTitle(m_Window, title.c_str());
    }
}

void CGLWindow::SetCursorVisible(bool visible)
{
    if (!m_Headless)
    {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

void CGLWindow::MakeCurrent()
{
    if (m_Window && m_Context)
    {
        SDL_GL_MakeCurrent(m_Window, static_cast<SDL_GLContext>(m_Context));
    }
}

} // namespace Orka::Shell
