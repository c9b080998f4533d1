// Requested render states, viewport, scissor and clip origin brought to GL
// before a draw or clear: only what changed since the last time reaches GL,
// through the state cache.

#include "orka/pyre/device/GlInternal.h"

#include <algorithm>

namespace Orka::Pyre::Device
{

namespace
{

// Only gives the source half of BothSrcAlpha and BothInvSrcAlpha, since one GL factor cannot stand
// for both; ApplyRenderStates fills in the matching destination factor. A value outside the enum
// falls through to GL_ONE.
GLenum GlBlend(std::uint32_t blend)
{
    switch (static_cast<EBlend>(blend))
    {
    case EBlend::Zero:
        return GL_ZERO;
    case EBlend::One:
        return GL_ONE;
    case EBlend::SrcColor:
        return GL_SRC_COLOR;
    case EBlend::InvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case EBlend::SrcAlpha:
        return GL_SRC_ALPHA;
    case EBlend::InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case EBlend::DestAlpha:
        return GL_DST_ALPHA;
    case EBlend::InvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case EBlend::DestColor:
        return GL_DST_COLOR;
    case EBlend::InvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    case EBlend::SrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    case EBlend::BothSrcAlpha:
        return GL_SRC_ALPHA;
    case EBlend::BothInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case EBlend::BlendFactor:
        return GL_CONSTANT_COLOR;
    case EBlend::InvBlendFactor:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ONE;
}

} // namespace

void CGlDevice::ApplyClipOrigin()
{
    // A texture's row 0 is its top row, so render targets want an upper-left origin, while the
    // back buffer keeps GL's lower-left one. The cached value starts at -1, so the first call gets
    // past the comparison.
    const int upperLeft = IsBackBuffer() ? 0 : 1;
    if (m_Gl.ClipUpperLeft == upperLeft)
    {
        return;
    }
    m_Gl.ClipUpperLeft = upperLeft;
    if (m_HasClipControl)
    {
        // GL_ZERO_TO_ONE goes with both origins: clip-space depth runs from 0 to 1 here, not GL's
        // default -1 to 1.
        glClipControl(upperLeft ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    }
}

void CGlDevice::ApplyViewportAndScissor()
{
    const std::int64_t h = TargetHeight();
    const TViewport& vp = m_Viewport;
    // GL measures window y from the bottom, so the back buffer needs the top edge turned over:
    // height 600, Y 10 and Height 100 give 600 - 10 - 100 = 490. In 64 bits the result can go
    // below zero without wrapping.
    const std::int64_t vy = IsBackBuffer() ? h - std::int64_t(vp.Y) - vp.Height : vp.Y;
    glViewport(GLint(vp.X), GLint(vy), GLsizei(vp.Width), GLsizei(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
    // An inverted rectangle becomes an empty one, because glScissor rejects a negative width or
    // height.
    const std::int64_t w =
        std::max<std::int64_t>(0, std::int64_t(m_Scissor.right) - m_Scissor.left);
    const std::int64_t sh =
        std::max<std::int64_t>(0, std::int64_t(m_Scissor.bottom) - m_Scissor.top);
    const std::int64_t sy = IsBackBuffer() ? h - m_Scissor.top - sh : m_Scissor.top;
    glScissor(GLint(m_Scissor.left), GLint(sy), GLsizei(w), GLsizei(sh));
    // The values sent depend on the target's height and kind as well as on the viewport and
    // scissor, so a change to any of these calls for another run.
    m_ViewportDirty = false;
}

void CGlDevice::ApplyRenderStates()
{
    auto state = [this](ERenderState s) { return m_States[std::size_t(s)]; };

    // Any non-zero state counts as on. Reducing it to 0 or 1 keeps it distinct from the cache's
    // -1, which therefore forces the first GL call.
    const int depthTest = state(ERenderState::ZEnable) ? 1 : 0;
    if (m_Gl.DepthTest != depthTest)
    {
        depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        m_Gl.DepthTest = depthTest;
    }
    const int depthMask = state(ERenderState::ZWriteEnable) ? 1 : 0;
    if (m_Gl.DepthMask != depthMask)
    {
        glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
        m_Gl.DepthMask = depthMask;
    }
    const int scissor = state(ERenderState::ScissorTestEnable) ? 1 : 0;
    if (m_Gl.Scissor != scissor)
    {
        scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        m_Gl.Scissor = scissor;
    }
    const int blend = state(ERenderState::AlphaBlendEnable) ? 1 : 0;
    if (m_Gl.Blend != blend)
    {
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        m_Gl.Blend = blend;
    }
    // Factors and blend colour are left alone while blending is off. Changes made meanwhile are
    // not lost, as they are compared with the cache once blending is on again.
    if (blend)
    {
        const std::uint32_t srcBlend = state(ERenderState::SrcBlend);
        GLenum src = GlBlend(srcBlend);
        GLenum dst = GlBlend(state(ERenderState::DestBlend));
        // The two Both values override DestBlend: BothSrcAlpha with DestBlend Zero still gives
        // GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
        if (srcBlend == std::uint32_t(EBlend::BothSrcAlpha))
        {
            dst = GL_ONE_MINUS_SRC_ALPHA;
        }
        else if (srcBlend == std::uint32_t(EBlend::BothInvSrcAlpha))
        {
            dst = GL_SRC_ALPHA;
        }
        if (m_Gl.BlendSrc != src || m_Gl.BlendDst != dst)
        {
            glBlendFunc(src, dst);
            m_Gl.BlendSrc = src;
            m_Gl.BlendDst = dst;
        }
        const Color factor = state(ERenderState::BlendFactor);
        // Every 32-bit value is a possible colour, so a separate flag has to say whether one was
        // ever sent.
        if (!m_Gl.BlendColorSet || m_Gl.BlendColor != factor)
        {
            // The colour is packed with alpha in the top byte, then red, green and blue:
            // 0x80FF4000 gives red 1.0, green 0.251, blue 0 and alpha 0.502.
            glBlendColor(float((factor >> 16) & 0xFF) / 255.0f,
                         float((factor >> 8) & 0xFF) / 255.0f, float(factor & 0xFF) / 255.0f,
                         float(factor >> 24) / 255.0f);
            m_Gl.BlendColor = factor;
            m_Gl.BlendColorSet = true;
        }
    }
    const auto cull = static_cast<ECull>(state(ERenderState::CullMode));
    const int cullFace = (cull == ECull::CW || cull == ECull::CCW) ? 1 : 0;
    if (m_Gl.CullFace != cullFace)
    {
        cullFace ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        m_Gl.CullFace = cullFace;
    }
    if (cullFace)
    {
        // The facing as seen on screen; a render target stored upside down sees
        // the mirror image unless glClipControl's upper-left origin accounts for it.
        const bool mirrored = !IsBackBuffer() && !m_HasClipControl;
        // The inequality acts as an exclusive or, so mirroring swaps the winding to cull: CCW on
        // the back buffer culls counter-clockwise, but CCW on a mirrored target culls clockwise.
        const bool cullCcw = (cull == ECull::CCW) != mirrored;
        // GL_BACK is what gets culled in either case; the choice is made by declaring the opposite
        // winding to be the front.
        const GLenum front = cullCcw ? GL_CW : GL_CCW;
        if (m_Gl.FrontFace != front)
        {
            glFrontFace(front);
            m_Gl.FrontFace = front;
        }
        if (m_Gl.CullMode != GL_BACK)
        {
            glCullFace(GL_BACK);
            m_Gl.CullMode = GL_BACK;
        }
    }
    m_StatesDirty = false;
}

} // namespace Orka::Pyre::Device
