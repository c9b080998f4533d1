// Read-back through pixel-pack buffers: glReadPixels into a buffer object is
// queued like a draw, and a fence behind it says when the pixels are there.
// Buffers are reused once their pixels were taken. When nobody sees the
// screen, its frames are drawn into targets of the device's own instead and
// read from there once they are done (GlOffscreenScreen.cpp): a driver that
// fills a buffer object only once the frame is drawn would otherwise hold the
// next frame back.

#include "orka/pyre/device/GlInternal.h"

#include <cstring>
#include <deque>
#include <vector>

namespace Orka::Pyre::Device
{
namespace
{

class CGlReadBackQueue final : public IReadBackQueue
{
public:
    CGlReadBackQueue(std::shared_ptr<TGlShared> shared, bool screenUnseen)
        : m_Shared(std::move(shared))
    {
        if (screenUnseen)
            m_Offscreen = m_Shared->Device->BeginOffscreenScreen();
        if (m_Offscreen)
            m_Reader = CGlScreenReader::Start();
    }

    ~CGlReadBackQueue() override
    {
        if (!m_Shared->Device)
        {
            return; // the context went with the device
        }
        for (const TCopy& copy : m_Pending)
        {
            if (copy.Screen)
                continue;
            glDeleteSync(copy.Fence);
            glDeleteBuffers(1, &copy.Buffer);
        }
        m_Reader.reset(); // before the targets it reads go
        if (m_Offscreen)
            m_Shared->Device->EndOffscreenScreen();
        for (const TBuffer& buffer : m_Free)
        {
            glDeleteBuffers(1, &buffer.Name);
        }
    }

    void Push() override
    {
        CGlDevice* device = m_Shared->Device;
        if (!device)
        {
            return;
        }
        TCopy copy;
        copy.Screen = m_Offscreen ? device->DetachScreen() : 0;
        if (copy.Screen)
        {
            GLuint texture = 0;
            if (m_Reader &&
                device->KeptScreenTexture(copy.Screen, texture, copy.Width, copy.Height))
            {
                // The reader's context waits for this fence: it must reach the driver.
                GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
                glFlush();
                m_Reader->Read(texture, copy.Width, copy.Height, fence);
                copy.Reader = true;
            }
            m_Pending.push_back(copy);
            return;
        }
        const TSurfaceDesc desc = device->BindTargetForReading(copy.BottomFirst);
        copy.Width = desc.Width;
        copy.Height = desc.Height;
        const GLsizeiptr bytes = GLsizeiptr(copy.Width) * copy.Height * 4;
        TBuffer buffer;
        if (!m_Free.empty())
        {
            buffer = m_Free.back();
            m_Free.pop_back();
        }
        else
        {
            glGenBuffers(1, &buffer.Name);
        }
        copy.Buffer = buffer.Name;
        copy.Bytes = bytes;
        glBindBuffer(GL_PIXEL_PACK_BUFFER, copy.Buffer);
        // New storage only when the size changes (a back-buffer resize): the
        // driver clears every new allocation.
        if (buffer.Bytes != bytes)
        {
            glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
        }
        // In the order the driver keeps the pixels (BGRA): a read in any
        // other order makes it convert every pixel on the way. The consumer
        // reorders them as it reads them (a video's conversion, a PNG's
        // filter), off the render thread.
        glReadPixels(0, 0, GLsizei(copy.Width), GLsizei(copy.Height), GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        copy.Fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        m_Pending.push_back(copy);
    }

    std::size_t Size() const override { return m_Pending.size(); }

    bool Pop(TImage& image) override
    {
        if (m_Pending.empty() || !m_Shared->Device)
        {
            return false;
        }
        const TCopy copy = m_Pending.front();
        m_Pending.pop_front();
        if (copy.Screen && copy.Reader)
        {
            const bool ok = m_Reader->Take(image);
            m_Shared->Device->ReleaseScreen(copy.Screen);
            return ok;
        }
        if (copy.Screen)
            return m_Shared->Device->ReadScreen(copy.Screen, image);
        GlWaitSync(copy.Fence);
        glDeleteSync(copy.Fence);

        image.Width = copy.Width;
        image.Height = copy.Height;
        image.Bgra = true;
        image.BottomFirst = copy.BottomFirst;
        image.Rgba.resize(std::size_t(copy.Width) * copy.Height * 4);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, copy.Buffer);
        const auto* data = static_cast<const std::uint8_t*>(glMapBufferRange(
            GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(image.Rgba.size()), GL_MAP_READ_BIT));
        bool ok = data != nullptr;
        if (ok)
        {
            std::memcpy(image.Rgba.data(), data, image.Rgba.size());
            ok = glUnmapBuffer(GL_PIXEL_PACK_BUFFER) == GL_TRUE;
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        m_Free.push_back({copy.Buffer, copy.Bytes});
        return ok;
    }

private:
    struct TBuffer
    {
        GLuint Name = 0;
        GLsizeiptr Bytes = 0;
    };
    struct TCopy
    {
        GLuint Screen = 0;   // a screen target kept for reading, or 0
        bool Reader = false; // the screen target is read on the reader's thread
        GLuint Buffer = 0;
        GLsizeiptr Bytes = 0;
        GLsync Fence = nullptr;
        std::uint32_t Width = 0;
        std::uint32_t Height = 0;
        bool BottomFirst = false;
    };

    std::shared_ptr<TGlShared> m_Shared;
    std::deque<TCopy> m_Pending;
    std::vector<TBuffer> m_Free;
    bool m_Offscreen = false;
    std::unique_ptr<CGlScreenReader> m_Reader;
};

} // namespace

std::unique_ptr<IReadBackQueue> CGlDevice::CreateReadBackQueue(bool screenUnseen)
{
    return std::make_unique<CGlReadBackQueue>(m_Shared, screenUnseen);
}

Color TImage::At(std::uint32_t x, std::uint32_t y) const
{
    if (x >= Width || y >= Height || Rgba.size() < std::size_t(Width) * Height * 4)
    {
        return 0;
    }
    const std::uint32_t row = BottomFirst ? Height - 1 - y : y;
    const std::uint8_t* p = &Rgba[(std::size_t(row) * Width + x) * 4];
    return Bgra ? MakeColor(p[3], p[2], p[1], p[0]) : MakeColor(p[3], p[0], p[1], p[2]);
}

TSurfaceDesc CGlDevice::BindTargetForReading(bool& bottomFirst)
{
    SubmitPendingClear();
    BindFramebuffer(CurrentFramebuffer());
    bottomFirst = IsBottomUp();
    return GetRenderTargetDesc();
}

void CGlDevice::FinishFrame(std::uint32_t maxFramesInFlight)
{
    SubmitPendingClear();
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (fence)
    {
        m_FrameFences.push_back(fence);
    }
    const std::size_t keep = std::max<std::uint32_t>(1, maxFramesInFlight) - 1;
    while (m_FrameFences.size() > keep)
    {
        GlWaitSync(m_FrameFences.front());
        glDeleteSync(m_FrameFences.front());
        m_FrameFences.pop_front();
    }
}

// Waits in slices of 100 ms with no overall limit; a timeout just goes round again.
bool GlWaitSync(GLsync fence)
{
    constexpr GLuint64 kSlice = 100'000'000; // ns per wait
    GLbitfield flags = GL_SYNC_FLUSH_COMMANDS_BIT;
    for (;;)
    {
        const GLenum status = glClientWaitSync(fence, flags, kSlice);
        if (status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED)
        {
            return true;
        }
        if (status == GL_WAIT_FAILED)
        {
            return false;
        }
        // The first wait has flushed the fence to the driver, without which it might never signal.
        // Later rounds need no second flush.
        flags = 0;
    }
}

TImage CGlDevice::ReadPixels()
{
    TImage image;
    image.Width = TargetWidth();
    image.Height = TargetHeight();
    image.Rgba.resize(std::size_t(image.Width) * image.Height * 4);
    SubmitPendingClear();
    BindFramebuffer(CurrentFramebuffer());
    glReadPixels(0, 0, GLsizei(image.Width), GLsizei(image.Height), GL_RGBA, GL_UNSIGNED_BYTE,
                 image.Rgba.data());
    if (IsBottomUp())
    {
        // GL returns the bottom row first.
        const std::size_t row = std::size_t(image.Width) * 4;
        std::vector<std::uint8_t> line(row);
        for (std::uint32_t y = 0; y < image.Height / 2; ++y)
        {
            std::uint8_t* a = &image.Rgba[y * row];
            std::uint8_t* b = &image.Rgba[(image.Height - 1 - y) * row];
            std::memcpy(line.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, line.data(), row);
        }
    }
    return image;
}

} // namespace Orka::Pyre::Device
