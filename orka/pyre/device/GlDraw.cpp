// Geometry and draws: vertex and index buffers bound as streams, the vertex
// attribute set-up for the two vertex layouts, and the draw calls, each of
// which first brings GL's state up to date with what was requested.

#include "orka/pyre/device/GlInternal.h"

#include <algorithm>
#include <cstring>

namespace Orka::Pyre::Device
{

namespace
{

GLenum GlPrimitive(EPrimitive type)
{
    switch (type)
    {
    case EPrimitive::PointList:
        return GL_POINTS;
    case EPrimitive::LineList:
        return GL_LINES;
    case EPrimitive::LineStrip:
        return GL_LINE_STRIP;
    case EPrimitive::TriangleList:
        return GL_TRIANGLES;
    case EPrimitive::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case EPrimitive::TriangleFan:
        return GL_TRIANGLE_FAN;
    }
    // An unknown type does not get as far as a GL call with this value, because VertexCount gives
    // 0 for it and the draws refuse a count of 0.
    return GL_TRIANGLES;
}

// Vertices used by count primitives; 0 for an unknown type.
std::uint64_t VertexCount(EPrimitive type, std::uint32_t count)
{
    // Without this test a strip or fan of no primitives would still report one or two vertices.
    if (count == 0)
    {
        return 0;
    }
    switch (type)
    {
    case EPrimitive::PointList:
        return count;
    case EPrimitive::LineList:
        // The 64-bit factor matters: 0x80000000 lines need 2^32 vertices, which would wrap to 0 in
        // 32 bits and slip past the range checks.
        return 2ull * count;
    case EPrimitive::LineStrip:
        return count + 1ull;
    case EPrimitive::TriangleList:
        return 3ull * count;
    case EPrimitive::TriangleStrip:
    case EPrimitive::TriangleFan:
        // Each triangle after the first adds one vertex, so 3 triangles use 5 vertices.
        return count + 2ull;
    }
    return 0;
}

} // namespace

// [SECTION] geometry

VertexBufferPtr CGlDevice::CreateVertexBuffer(std::uint32_t bytes)
{
    if (bytes == 0)
    {
        return nullptr;
    }
    return std::make_shared<CGlVertexBuffer>(m_Shared, bytes);
}

IndexBufferPtr CGlDevice::CreateIndexBuffer(std::uint32_t indexCount)
{
    if (indexCount == 0)
    {
        return nullptr;
    }
    return std::make_shared<CGlIndexBuffer>(m_Shared, indexCount);
}

void CGlDevice::SetFVF(std::uint32_t fvf)
{
    m_Fvf = fvf;
}

void CGlDevice::SetStreamSource(std::uint32_t stream, const VertexBufferPtr& buffer,
                                std::uint32_t offsetBytes, std::uint32_t stride)
{
    // Only stream 0 feeds the draws here; a call for another stream is ignored.
    if (stream != 0)
    {
        return;
    }
    if (m_Stream != buffer)
    {
        m_Stream = buffer;
    }
    // Offset and stride are stored unchecked, even when the buffer is the same. Each draw tests
    // them against the buffer's size, since only then is the vertex range known.
    m_StreamOffset = offsetBytes;
    m_StreamStride = stride;
}

void CGlDevice::SetIndices(const IndexBufferPtr& indices)
{
    if (m_Indices != indices)
    {
        m_Indices = indices;
    }
}

GLuint CGlDevice::ColorsFor(std::uint64_t vertices) const
{
    const auto* colors = static_cast<const CGlVertexBuffer*>(m_ColorStream.get());
    // The colour buffer holds 4 bytes per vertex counted from vertex 0, so 100 vertices need 400
    // bytes. If it is too small, or the layout is not the mesh one, the result is 0 and the draw
    // goes on with the constant colour.
    if (m_Fvf != kFvfMesh || colors == nullptr || vertices * 4 > colors->GetSize())
    {
        return 0;
    }
    return colors->Name();
}

void CGlDevice::SetupAttributes(GLuint buffer, std::uintptr_t offset, std::uint32_t stride,
                                GLuint colors)
{
    // A false answer leaves the attribute pointers as they are, so this key must contain every
    // value that the code below depends on, including the layout and the colour buffer.
    if (!m_Gl.ChangeAttribs({buffer, m_Fvf, stride, offset, colors, true}))
    {
        return;
    }
    // glVertexAttribPointer records the buffer bound at the moment of the call, so each bind must
    // come before the pointers that read from it.
    BindArrayBuffer(buffer);
    const auto base = [offset](std::uintptr_t field)
    { return reinterpret_cast<const void*>(offset + field); };
    const GLsizei s = GLsizei(stride);
    const bool screen = m_Fvf == kFvfScreen;
    if (screen)
    {
        // The pre-transformed layout takes 28 bytes: four position floats at 0, a packed colour at
        // 16 and two texture coordinates at 20.
        glVertexAttribPointer(kAttribPosition, 4, GL_FLOAT, GL_FALSE, s, base(0));
        // GL_BGRA matches an ARGB value stored as a little-endian 32-bit word, whose bytes lie in
        // memory as blue, green, red, alpha.
        glVertexAttribPointer(kAttribColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, base(16));
        glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, s, base(20));
    }
    else
    {
        // The mesh layout takes 32 bytes: three position floats at 0, three normal floats at 12
        // and two texture coordinates at 24.
        glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, s, base(0));
        glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, s, base(12));
        glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, s, base(24));
        if (colors != 0)
        {
            BindArrayBuffer(colors);
            glVertexAttribPointer(kAttribColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4, nullptr);
        }
    }
    // An array left enabled from the other layout would read with an outdated pointer; once
    // disabled, the attribute falls back to the constant set in Init.
    m_Gl.EnableAttribArray(kAttribColor, screen || colors != 0);
    m_Gl.EnableAttribArray(kAttribNormal, !screen);
}

bool CGlDevice::CanDraw(std::uint32_t stride) const
{
    // An unknown layout needs 0 bytes, which marks it as not drawable. A stride larger than the
    // layout is accepted, and the extra bytes are skipped.
    const std::uint32_t needed = m_Fvf == kFvfScreen ? 28 : m_Fvf == kFvfMesh ? 32 : 0;
    return needed != 0 && stride >= needed;
}

bool CGlDevice::PrepareDraw(std::uint32_t stride, bool instanced)
{
    if (!CanDraw(stride))
    {
        return false;
    }
    // The clear must land before this draw's pixels. It also marks the viewport and states dirty,
    // so it has to run before the two tests below.
    SubmitPendingClear();
    ApplyClipOrigin();
    if (m_ViewportDirty)
    {
        ApplyViewportAndScissor();
    }
    if (m_StatesDirty)
    {
        ApplyRenderStates();
    }
    // The sign is -1 only for a texture target without glClipControl, where the vertex stage must
    // do the flip that keeps row 0 at the top.
    const float ySign = (!m_HasClipControl && !IsBottomUp()) ? -1.0f : 1.0f;
    // An effect program takes over completely: the built-in matrix, viewport and texture set-up
    // below is skipped, and only the clip sign is passed, if the program has a uniform for it.
    if (m_EffectProgram)
    {
        UseProgram(m_EffectProgram);
        if (m_EffectClipFix >= 0)
        {
            m_Gl.SetEffectClipFix(m_EffectProgram, m_EffectClipFix, ySign);
        }
        return true;
    }
    const bool screen = m_Fvf == kFvfScreen;
    auto* texture = static_cast<CGlTexture*>(m_Textures[0].get());
    EBuiltinShading shading = m_BuiltinShading;
    if (shading == EBuiltinShading::Auto)
    {
        shading =
            texture && texture->Valid() ? EBuiltinShading::Textured : EBuiltinShading::Untextured;
    }
    TBuiltinProgram* program = BuiltinProgram(screen, shading, instanced);
    if (!program)
    {
        return false;
    }
    UseProgram(program->Name);
    if (screen)
    {
        const float vp[4] = {float(m_Viewport.X), float(m_Viewport.Y),
                             float(std::max<std::uint32_t>(1, m_Viewport.Width)),
                             float(std::max<std::uint32_t>(1, m_Viewport.Height))};
        // Uniform values belong to the program object, so each program remembers what it last
        // received. A viewport change is therefore sent to each program only when it is next used.
        if (std::memcmp(vp, program->Viewport, sizeof(vp)) != 0)
        {
            glUniform4fv(program->LocViewport, 1, vp);
            std::memcpy(program->Viewport, vp, sizeof(vp));
        }
    }
    else if (!instanced && program->MatrixGeneration != m_MatrixGeneration)
    {
        // There are two levels of caching. The product is computed once per matrix generation and
        // shared, while each program uploads it for itself: a textured and an untextured draw with
        // the same matrices cost one multiplication and two uploads.
        if (m_WvpGeneration != m_MatrixGeneration)
        {
            m_Wvp = m_World * m_View * m_Projection;
            m_WvpGeneration = m_MatrixGeneration;
        }
        // GL_TRUE makes GL transpose the row-major matrix on upload; the call reads 16 consecutive
        // floats starting at _11.
        glUniformMatrix4fv(program->LocWvp, 1, GL_TRUE, &m_Wvp._11);
        program->MatrixGeneration = m_MatrixGeneration;
    }
    if (program->LocClipFix >= 0 && program->ClipFix[0] != ySign)
    {
        glUniform1f(program->LocClipFix, ySign);
        program->ClipFix[0] = ySign;
    }
    if (shading != EBuiltinShading::Untextured)
    {
        BindTextureUnit(0, texture && texture->Valid() ? texture->Name() : m_WhiteTexture);
    }
    return true;
}

bool CGlDevice::DrawPrimitive(EPrimitive type, std::uint32_t startVertex,
                              std::uint32_t primitiveCount)
{
    auto* vb = static_cast<CGlVertexBuffer*>(m_Stream.get());
    const std::uint64_t count = VertexCount(type, primitiveCount);
    if (!vb || count == 0 || m_StreamStride == 0)
    {
        return false;
    }
    // With offset 64, start vertex 10, 6 vertices and stride 32, the draw needs 64 + 16 * 32 = 576
    // bytes. The sum is done in 64 bits so that large arguments cannot wrap to a small one.
    const std::uint64_t end =
        std::uint64_t(m_StreamOffset) + (std::uint64_t(startVertex) + count) * m_StreamStride;
    if (end > vb->GetSize())
    {
        return false;
    }
    // A skipped draw still reports whether its layout and stride were acceptable, but touches no
    // GL state.
    if (SkipsDraw())
    {
        return CanDraw(m_StreamStride);
    }
    if (!PrepareDraw(m_StreamStride))
    {
        return false;
    }
    // glDrawArrays applies startVertex to each enabled array, so the colour buffer must cover the
    // vertices before the start as well.
    SetupAttributes(vb->Name(), m_StreamOffset, m_StreamStride, ColorsFor(startVertex + count));
    glDrawArrays(GlPrimitive(type), GLint(startVertex), GLsizei(count));
    return true;
}

bool CGlDevice::DrawPrimitiveCopies(EPrimitive type, std::uint32_t startVertex,
                                    std::uint32_t primitiveCount, const Orka::Math::TMatrix* worlds,
                                    std::size_t count)
{
    // An effect program reads its own matrices: it draws copy by copy.
    if (m_EffectProgram || m_Fvf != kFvfMesh)
    {
        return IDevice::DrawPrimitiveCopies(type, startVertex, primitiveCount, worlds, count);
    }
    auto* vb = static_cast<CGlVertexBuffer*>(m_Stream.get());
    const std::uint64_t vertices = VertexCount(type, primitiveCount);
    if (count == 0)
    {
        return true;
    }
    // The world matrix ends as that of the last copy, as if the copies had been set and drawn one
    // after another. This happens before the checks, so it holds even when the draw is then
    // refused.
    SetTransform(ETransform::World, worlds[count - 1]);
    if (!vb || vertices == 0 || m_StreamStride == 0 ||
        count * sizeof(Orka::Math::TMatrix) > kMaxStreamBytes)
    {
        return false;
    }
    const std::uint64_t end =
        std::uint64_t(m_StreamOffset) + (std::uint64_t(startVertex) + vertices) * m_StreamStride;
    if (end > vb->GetSize())
    {
        return false;
    }
    if (SkipsDraw())
    {
        return CanDraw(m_StreamStride);
    }
    if (!BeginCopies(worlds, count))
    {
        return false;
    }
    SetupAttributes(vb->Name(), m_StreamOffset, m_StreamStride, ColorsFor(startVertex + vertices));
    glDrawArraysInstanced(GlPrimitive(type), GLint(startVertex), GLsizei(vertices), GLsizei(count));
    EndCopies();
    return true;
}

bool CGlDevice::BeginCopies(const Orka::Math::TMatrix* worlds, std::size_t count)
{
    // The instanced variant takes its matrix from vertex attributes, so PrepareDraw leaves the
    // matrix uniform alone.
    if (!PrepareDraw(m_StreamStride, true))
    {
        return false;
    }
    // Each copy's product in the same order as the uniform's, stored column by
    // column so that the attributes make the same matrix the uniform does.
    m_InstanceData.resize(count * 16);
    for (std::size_t i = 0; i < count; ++i)
    {
        const Orka::Math::TMatrix wvp = worlds[i] * m_View * m_Projection;
        const float* rows = &wvp._11;
        float* columns = &m_InstanceData[i * 16];
        for (int c = 0; c < 4; ++c)
        {
            for (int r = 0; r < 4; ++r)
            {
                // This transposes each matrix: the element in row 0, column 3 moves from rows[3]
                // to columns[12].
                columns[c * 4 + r] = rows[r * 4 + c];
            }
        }
    }
    BindArrayBuffer(m_InstanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_InstanceData.size() * sizeof(float)),
                 m_InstanceData.data(), GL_STREAM_DRAW);
    for (GLuint c = 0; c < 4; ++c)
    {
        // A 4x4 matrix attribute fills four consecutive locations of 16 bytes each, so the step
        // from one copy to the next is 64 bytes.
        glVertexAttribPointer(kAttribInstanceMatrix + c, 4, GL_FLOAT, GL_FALSE, 64,
                              reinterpret_cast<const void*>(std::uintptr_t(c) * 16));
        // A divisor of 1 advances the attribute once per copy instead of once per vertex.
        glVertexAttribDivisor(kAttribInstanceMatrix + c, 1);
        glEnableVertexAttribArray(kAttribInstanceMatrix + c);
    }
    return true;
}

void CGlDevice::EndCopies()
{
    for (GLuint c = 0; c < 4; ++c)
    {
        // With these arrays left enabled, later ordinary draws would go on fetching from the
        // instance buffer.
        glDisableVertexAttribArray(kAttribInstanceMatrix + c);
    }
}

// [SECTION] 32-bit indexed draws

IndexBuffer32Ptr CGlDevice::CreateIndexBuffer32(std::uint32_t indexCount)
{
    if (indexCount == 0)
    {
        return nullptr;
    }
    return std::make_shared<CGlIndexBuffer32>(m_Shared, indexCount);
}

bool CGlDevice::IndicesFit(const CGlIndexBuffer32& indices) const
{
    const auto* vb = static_cast<const CGlVertexBuffer*>(m_Stream.get());
    // A locked buffer is refused because its largest index is refreshed only in Unlock. The test
    // uses the maximum of the whole buffer, not of the drawn part: a largest index of 99 with
    // stride 32 needs 3200 bytes after the offset.
    return vb && m_StreamStride != 0 && !indices.IsLocked() &&
           std::uint64_t(m_StreamOffset) +
                   (std::uint64_t(indices.MaxIndex()) + 1) * m_StreamStride <=
               vb->GetSize();
}

bool CGlDevice::DrawIndexed32(EPrimitive type, const IndexBuffer32Ptr& indices,
                              std::uint32_t primitiveCount)
{
    auto* ib = static_cast<CGlIndexBuffer32*>(indices.get());
    const std::uint64_t count = VertexCount(type, primitiveCount);
    // The null test must stay ahead of the uses of ib. The draw starts at index 0, so comparing
    // the count with the buffer's length is enough.
    if (!ib || count == 0 || count > ib->GetCount() || !IndicesFit(*ib))
    {
        return false;
    }
    if (SkipsDraw())
    {
        return CanDraw(m_StreamStride);
    }
    if (!PrepareDraw(m_StreamStride))
    {
        return false;
    }
    // Indices can reach any vertex up to the largest one, so colours must exist for that many
    // vertices, whatever the primitive count.
    SetupAttributes(static_cast<CGlVertexBuffer*>(m_Stream.get())->Name(), m_StreamOffset,
                    m_StreamStride, ColorsFor(std::uint64_t(ib->MaxIndex()) + 1));
    BindElementBuffer(ib->Name());
    glDrawElements(GlPrimitive(type), GLsizei(count), GL_UNSIGNED_INT, nullptr);
    return true;
}

bool CGlDevice::DrawIndexed32Copies(EPrimitive type, const IndexBuffer32Ptr& indices,
                                    std::uint32_t primitiveCount, const Orka::Math::TMatrix* worlds,
                                    std::size_t count)
{
    if (m_EffectProgram || m_Fvf != kFvfMesh)
    {
        return IDevice::DrawIndexed32Copies(type, indices, primitiveCount, worlds, count);
    }
    // No copies counts as success and leaves the world matrix untouched; it also keeps
    // worlds[count - 1] from reading before the array.
    if (count == 0)
    {
        return true;
    }
    SetTransform(ETransform::World, worlds[count - 1]);
    auto* ib = static_cast<CGlIndexBuffer32*>(indices.get());
    const std::uint64_t vertices = VertexCount(type, primitiveCount);
    if (!ib || vertices == 0 || vertices > ib->GetCount() || !IndicesFit(*ib) ||
        count * sizeof(Orka::Math::TMatrix) > kMaxStreamBytes)
    {
        return false;
    }
    if (SkipsDraw())
    {
        return CanDraw(m_StreamStride);
    }
    if (!BeginCopies(worlds, count))
    {
        return false;
    }
    // This follows BeginCopies, which binds the instance buffer; the vertex buffer is bound again
    // here if the pointers have to change.
    SetupAttributes(static_cast<CGlVertexBuffer*>(m_Stream.get())->Name(), m_StreamOffset,
                    m_StreamStride, ColorsFor(std::uint64_t(ib->MaxIndex()) + 1));
    BindElementBuffer(ib->Name());
    glDrawElementsInstanced(GlPrimitive(type), GLsizei(vertices), GL_UNSIGNED_INT, nullptr,
                            GLsizei(count));
    EndCopies();
    return true;
}

bool CGlDevice::DrawIndexedPrimitive(EPrimitive type, std::int32_t baseVertex,
                                     std::uint32_t /*minIndex*/, std::uint32_t /*vertexCount*/,
                                     std::uint32_t startIndex, std::uint32_t primitiveCount)
{
    auto* vb = static_cast<CGlVertexBuffer*>(m_Stream.get());
    auto* ib = static_cast<CGlIndexBuffer*>(m_Indices.get());
    const std::uint64_t count = VertexCount(type, primitiveCount);
    // A negative base is refused, which also keeps its conversion to an unsigned value in the
    // range check below meaningful.
    if (!vb || !ib || count == 0 || m_StreamStride == 0 || baseVertex < 0)
    {
        return false;
    }
    if (std::uint64_t(startIndex) + count > ib->GetCount())
    {
        return false;
    }
    // Every index must name a vertex inside the buffer (GL would read past it):
    // the buffer's largest index settles it, else the drawn range is scanned.
    if (ib->IsLocked())
    {
        return false;
    }
    // With offset 0, base 100, largest index 49 and stride 32, the last vertex ends at 150 * 32 =
    // 4800 bytes, which must not exceed the buffer's size.
    const auto fits = [&](std::uint16_t maxIndex)
    {
        return std::uint64_t(m_StreamOffset) +
                   (std::uint64_t(baseVertex) + maxIndex + 1) * m_StreamStride <=
               vb->GetSize();
    };
    if (!fits(ib->MaxIndex()))
    {
        const std::uint16_t* indices = ib->Data();
        // The buffer may hold a larger index outside the drawn range, so failing the quick test
        // alone does not refuse the draw. The scan stays inside the array because startIndex +
        // count was checked above.
        if (!fits(*std::max_element(indices + startIndex, indices + startIndex + count)))
        {
            return false;
        }
    }
    if (SkipsDraw())
    {
        return CanDraw(m_StreamStride);
    }
    if (!PrepareDraw(m_StreamStride))
    {
        return false;
    }
    SetupAttributes(vb->Name(), m_StreamOffset, m_StreamStride);
    BindElementBuffer(ib->Name());
    // The start is passed as a byte offset into the index buffer: index 6 lies at byte 12.
    glDrawElementsBaseVertex(GlPrimitive(type), GLsizei(count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(std::uintptr_t(startIndex) * 2),
                             GLint(baseVertex));
    return true;
}

bool CGlDevice::DrawPrimitiveUP(EPrimitive type, std::uint32_t primitiveCount, const void* vertices,
                                std::uint32_t stride)
{
    const std::uint64_t count = VertexCount(type, primitiveCount);
    if (!vertices || count == 0 || stride == 0)
    {
        return false;
    }
    // The product is 64-bit and checked against the limit before it is narrowed to 32 bits below.
    const std::uint64_t bytes64 = count * stride;
    if (bytes64 > kMaxStreamBytes)
    {
        return false;
    }
    if (SkipsDraw())
    {
        return CanDraw(stride);
    }
    if (!PrepareDraw(stride))
    {
        return false;
    }
    const auto bytes = std::uint32_t(bytes64);
    // Append to the stream buffer at a multiple of the stride so that the draw
    // can start at a vertex index; orphan the storage when it is full.
    std::uint32_t pos = (m_StreamPos + stride - 1) / stride * stride;
    BindArrayBuffer(m_StreamBuffer);
    if (bytes > m_StreamCapacity)
    {
        // Doubling keeps the number of enlargements small; the larger size takes effect with the
        // glBufferData call below.
        while (m_StreamCapacity < bytes)
        {
            m_StreamCapacity *= 2;
        }
        pos = m_StreamCapacity; // forces the orphaning below
    }
    if (std::uint64_t(pos) + bytes > m_StreamCapacity)
    {
        glBufferData(GL_ARRAY_BUFFER, m_StreamCapacity, nullptr, GL_STREAM_DRAW);
        pos = 0;
    }
    // GL is told not to wait for earlier draws. That holds because the position only moves
    // forward, past the bytes those draws read, until fresh storage replaces the old.
    void* dst = glMapBufferRange(GL_ARRAY_BUFFER, pos, bytes,
                                 GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT |
                                     GL_MAP_UNSYNCHRONIZED_BIT);
    if (!dst)
    {
        return false;
    }
    std::memcpy(dst, vertices, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    m_StreamPos = pos + bytes;
    // The offset stays 0 and the position goes into the first vertex instead, so successive draws
    // with the same layout and stride pass the same attribute key.
    SetupAttributes(m_StreamBuffer, 0, stride);
    // The division is exact because pos is 0 or was rounded up to a multiple of the stride: after
    // 100 used bytes, a stride of 28 gives pos 112 and first vertex 4.
    glDrawArrays(GlPrimitive(type), GLint(pos / stride), GLsizei(count));
    return true;
}

} // namespace Orka::Pyre::Device
