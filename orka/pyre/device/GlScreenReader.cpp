// Screen targets read on a thread of their own, through a context that shares
// the device's objects. A read on the render thread makes a software driver
// finish the frame being drawn first (it cannot tell that the target read is
// done); the reader's context has no drawing of its own to finish, waits only
// for the fence behind the frame it reads, and copies the pixels while the
// render thread goes on.

#include "orka/pyre/device/GlInternal.h"

#include <epoxy/egl.h>

namespace Orka::Pyre::Device
{

std::unique_ptr<CGlScreenReader> CGlScreenReader::Start()
{
    if (!epoxy_has_egl())
        return nullptr;
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLContext current = eglGetCurrentContext();
    if (display == EGL_NO_DISPLAY || current == EGL_NO_CONTEXT ||
        !epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context"))
        return nullptr;
    EGLint configId = 0;
    EGLint count = 0;
    EGLConfig config = nullptr;
    if (!eglQueryContext(display, current, EGL_CONFIG_ID, &configId))
        return nullptr;
    const EGLint configAttributes[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count != 1)
        return nullptr;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    const EGLContext context = eglCreateContext(display, config, current, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    auto reader = std::unique_ptr<CGlScreenReader>(new CGlScreenReader);
    reader->m_Display = display;
    reader->m_Context = context;
    std::promise<bool> started;
    std::future<bool> ok = started.get_future();
    reader->m_Thread = std::thread([r = reader.get(), &started] { r->Run(started); });
    if (!ok.get())
        return nullptr; // the destructor joins the thread and frees the context
    return reader;
}

CGlScreenReader::~CGlScreenReader()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
    for (const TRead& read : m_Reads)
        if (!read.Done && read.Fence)
            glDeleteSync(read.Fence);
    if (m_Context)
        eglDestroyContext(m_Display, m_Context);
}

void CGlScreenReader::Read(GLuint texture, std::uint32_t width, std::uint32_t height, GLsync fence)
{
    {
        std::lock_guard lock(m_Mutex);
        TRead read;
        read.Texture = texture;
        read.Width = width;
        read.Height = height;
        read.Fence = fence;
        if (!m_Buffers.empty())
        {
            read.Pixels = std::move(m_Buffers.back());
            m_Buffers.pop_back();
        }
        m_Reads.push_back(std::move(read));
    }
    m_Wake.notify_all();
}

bool CGlScreenReader::Take(TImage& image)
{
    std::unique_lock lock(m_Mutex);
    if (m_Reads.empty())
        return false;
    m_Done.wait(lock, [&] { return m_Reads.front().Done; });
    TRead read = std::move(m_Reads.front());
    m_Reads.pop_front();
    --m_Next;
    image.Width = read.Width;
    image.Height = read.Height;
    image.Bgra = true;
    image.BottomFirst = false;
    std::swap(image.Rgba, read.Pixels);
    m_Buffers.push_back(std::move(read.Pixels));
    return read.Ok;
}

void CGlScreenReader::Run(std::promise<bool>& started)
{
    eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context))
    {
        started.set_value(false);
        return;
    }
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    started.set_value(glGetError() == GL_NO_ERROR);

    std::unique_lock lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [&] { return m_Stop || m_Next < m_Reads.size(); });
        if (m_Stop)
            break;
        // The deque only grows at its back while this read is pending: the
        // element stays where it is.
        TRead& read = m_Reads[m_Next];
        lock.unlock();
        bool ok = GlWaitSync(read.Fence);
        glDeleteSync(read.Fence);
        read.Fence = nullptr;
        if (ok)
        {
            // Attached anew for every read: the device may have given the
            // texture new storage (a back-buffer resize).
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   read.Texture, 0);
            read.Pixels.resize(std::size_t(read.Width) * read.Height * 4);
            glReadPixels(0, 0, GLsizei(read.Width), GLsizei(read.Height), GL_BGRA, GL_UNSIGNED_BYTE,
                         read.Pixels.data());
            ok = glGetError() == GL_NO_ERROR;
        }
        lock.lock();
        read.Ok = ok;
        read.Done = true;
        ++m_Next;
        m_Done.notify_all();
    }
    lock.unlock();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glDeleteFramebuffers(1, &framebuffer);
    eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace Orka::Pyre::Device
