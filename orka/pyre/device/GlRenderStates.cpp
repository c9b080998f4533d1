// Requested render states, viewport, scissor and clip origin brought to GL
// before a draw or clear: only what changed since the last time reaches GL,
// through the state cache.

#include "orka/pyre/device/GlInternal.h"

#include <algorithm>

namespace Orka::Pyre::Device
{

namespace
{

// Translates one factor on its own. The two Both... values give just their source half here;
// ApplyRenderStates supplies the matching destination. A value outside the enumeration falls back
// to GL_ONE.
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
    m_Gl.SetClipOrigin(!IsBottomUp(), m_HasClipControl);
}

// The results depend on the target's height and orientation as well as on the requested
// rectangles, so a change of target calls for another run even if the rectangles stay the same.
void CGlDevice::ApplyViewportAndScissor()
{
    const std::int64_t h = TargetHeight();
    const TViewport& vp = m_Viewport;
    // GL measures y from the bottom row. On a bottom-up target 600 high, a viewport at Y 100 with
    // height 200 starts at 600 - 100 - 200 = 300. The signed 64-bit arithmetic lets the result go
    // negative without wrapping.
    const std::int64_t vy = IsBottomUp() ? h - std::int64_t(vp.Y) - vp.Height : vp.Y;
    glViewport(GLint(vp.X), GLint(vy), GLsizei(vp.Width), GLsizei(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
    // An inverted rectangle becomes an empty one, which rejects all pixels; glScissor would refuse
    // a negative size and keep the previous box.
    const std::int64_t w =
        std::max<std::int64_t>(0, std::int64_t(m_Scissor.right) - m_Scissor.left);
    const std::int64_t sh =
        std::max<std::int64_t>(0, std::int64_t(m_Scissor.bottom) - m_Scissor.top);
    // Uses the clamped height: with h = 600, top 50 and bottom 150, sh is 100 and the box starts
    // at 450.
    const std::int64_t sy = IsBottomUp() ? h - m_Scissor.top - sh : m_Scissor.top;
    glScissor(GLint(m_Scissor.left), GLint(sy), GLsizei(w), GLsizei(sh));
    m_ViewportDirty = false;
}

void CGlDevice::ApplyRenderStates()
{
    auto state = [this](ERenderState s) { return m_States[std::size_t(s)]; };

    m_Gl.EnableDepthTest(state(ERenderState::ZEnable) != 0);
    m_Gl.SetDepthMask(state(ERenderState::ZWriteEnable) != 0);
    m_Gl.EnableScissorTest(state(ERenderState::ScissorTestEnable) != 0);
    const bool blend = state(ERenderState::AlphaBlendEnable) != 0;
    m_Gl.EnableBlend(blend);
    // Factors and colour have no effect while blending is off, so they are left alone until a run
    // that enables it.
    if (blend)
    {
        const std::uint32_t srcBlend = state(ERenderState::SrcBlend);
        GLenum src = GlBlend(srcBlend);
        GLenum dst = GlBlend(state(ERenderState::DestBlend));
        // These two source values set both factors, so the requested DestBlend is overridden.
        if (srcBlend == std::uint32_t(EBlend::BothSrcAlpha))
        {
            dst = GL_ONE_MINUS_SRC_ALPHA;
        }
        else if (srcBlend == std::uint32_t(EBlend::BothInvSrcAlpha))
        {
            dst = GL_SRC_ALPHA;
        }
        m_Gl.SetBlendFunc(src, dst);
        m_Gl.SetBlendColor(state(ERenderState::BlendFactor));
    }
    const auto cull = static_cast<ECull>(state(ERenderState::CullMode));
    const bool cullFace = cull == ECull::CW || cull == ECull::CCW;
    m_Gl.EnableCullFace(cullFace);
    if (cullFace)
    {
        // The facing as seen on screen; a render target stored upside down sees
        // the mirror image unless glClipControl's upper-left origin accounts for it.
        const bool mirrored = !IsBottomUp() && !m_HasClipControl;
        // Mirroring reverses the winding, so it flips which one is culled.
        const bool cullCcw = (cull == ECull::CCW) != mirrored;
        // GL is always told to cull back faces, and the winding to drop is made the back one by
        // naming the other as front. Culling CCW unmirrored sets GL_CW as front; mirrored, it sets
        // GL_CCW.
        m_Gl.SetFrontFace(cullCcw ? GL_CW : GL_CCW);
        m_Gl.SetCullFace(GL_BACK);
    }
    m_StatesDirty = false;
}

} // namespace Orka::Pyre::Device
