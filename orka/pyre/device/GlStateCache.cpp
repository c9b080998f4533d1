/*
 * Keeps a copy of the GL state that the backend sets and drops calls that would change nothing.
 * Each setter compares the wanted value with the copy, calls GL on a difference and then updates
 * the copy. This holds only while the copy agrees with GL: a change made directly has to be noted
 * or forgotten here, and the deletion handlers clear names that GL may hand out again.
 */
#include "orka/pyre/device/GlStateCache.h"

namespace Orka::Pyre::Device
{

void CGlStateCache::BindArrayBuffer(GLuint name)
{
    if (m_ArrayBuffer != name)
    {
        glBindBuffer(GL_ARRAY_BUFFER, name);
        m_ArrayBuffer = name;
    }
}

// GL keeps this binding in the vertex array object, so the copy is right only while the same one
// stays bound.
void CGlStateCache::BindElementBuffer(GLuint name)
{
    if (m_ElementBuffer != name)
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        m_ElementBuffer = name;
    }
}

void CGlStateCache::BindTextureUnit(GLuint unit, GLuint name)
{
    // Units past the 16 tracked are ignored and GL is not called.
    if (unit >= m_Units.size())
    {
        return;
    }
    if (m_Units[unit] != name)
    {
        if (m_ActiveUnit != unit)
        {
            glActiveTexture(GL_TEXTURE0 + unit);
            m_ActiveUnit = unit;
        }
        glBindTexture(GL_TEXTURE_2D, name);
        m_Units[unit] = name;
    }
    else if (m_ActiveUnit != unit)
    {
        // Callers bind in order to change the texture's parameters or data.
        glActiveTexture(GL_TEXTURE0 + unit);
        m_ActiveUnit = unit;
    }
}

void CGlStateCache::BindFramebuffer(GLuint name)
{
    if (m_Framebuffer != name)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, name);
        m_Framebuffer = name;
    }
}

void CGlStateCache::UseProgram(GLuint name)
{
    if (m_Program != name)
    {
        glUseProgram(name);
        m_Program = name;
    }
}

void CGlStateCache::OnBufferDeleted(GLuint name)
{
    if (m_ArrayBuffer == name)
    {
        m_ArrayBuffer = 0;
    }
    if (m_ElementBuffer == name)
    {
        m_ElementBuffer = 0;
    }
    // Pointers into a deleted buffer must be made again even if a new buffer gets the same number.
    // Colors is compared only for a real name, since 0 there means no colour buffer.
    if (m_Attribs.Buffer == name || (name != 0 && m_Attribs.Colors == name))
    {
        m_Attribs.Valid = false;
    }
}

void CGlStateCache::OnTextureDeleted(GLuint name, GLuint framebuffer, GLuint fallback)
{
    for (GLuint& unit : m_Units)
    {
        if (unit == name)
        {
            unit = 0;
        }
    }
    if (framebuffer && m_Framebuffer == framebuffer)
    {
        // GL itself would fall back to framebuffer 0, which need not be the fallback wanted, so
        // that one is bound explicitly.
        glBindFramebuffer(GL_FRAMEBUFFER, fallback);
        m_Framebuffer = fallback;
    }
}

void CGlStateCache::OnProgramDeleted(GLuint name)
{
    if (m_Program == name)
    {
        m_Program = 0;
    }
    if (m_EffectClipFixProgram == name)
    {
        m_EffectClipFixProgram = 0;
    }
}

void CGlStateCache::RebindFramebuffer(GLuint name)
{
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    m_Framebuffer = name;
}

void CGlStateCache::SetEnabled(int& cached, GLenum capability, bool on)
{
    // The unknown value -1 equals neither 0 nor 1, so the first call reaches GL whichever way it
    // switches.
    if (cached != int(on))
    {
        on ? glEnable(capability) : glDisable(capability);
        cached = int(on);
    }
}

bool CGlStateCache::SetDepthMask(bool on)
{
    if (m_DepthMask == int(on))
    {
        return false;
    }
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    m_DepthMask = int(on);
    return true;
}

void CGlStateCache::SetBlendFunc(GLenum src, GLenum dst)
{
    if (m_BlendSrc != src || m_BlendDst != dst)
    {
        glBlendFunc(src, dst);
        m_BlendSrc = src;
        m_BlendDst = dst;
    }
}

void CGlStateCache::SetBlendColor(Color factor)
{
    // Any 32-bit value is a possible colour, so a separate flag tells that none was sent yet.
    if (!m_BlendColorSet || m_BlendColor != factor)
    {
        // The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF0000 gives
        // red 1, green and blue 0, and alpha 128/255, about 0.5.
        glBlendColor(float((factor >> 16) & 0xFF) / 255.0f, float((factor >> 8) & 0xFF) / 255.0f,
                     float(factor & 0xFF) / 255.0f, float(factor >> 24) / 255.0f);
        m_BlendColor = factor;
        m_BlendColorSet = true;
    }
}

void CGlStateCache::SetFrontFace(GLenum front)
{
    if (m_FrontFace != front)
    {
        glFrontFace(front);
        m_FrontFace = front;
    }
}

void CGlStateCache::SetCullFace(GLenum mode)
{
    if (m_CullMode != mode)
    {
        glCullFace(mode);
        m_CullMode = mode;
    }
}

void CGlStateCache::SetClipOrigin(bool upperLeft, bool clipControl)
{
    if (m_ClipUpperLeft == int(upperLeft))
    {
        return;
    }
    m_ClipUpperLeft = int(upperLeft);
    if (clipControl)
    {
        glClipControl(upperLeft ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    }
}

// Compares and records only. After true the caller has to make the attribute pointers itself,
// since the record already says they are set. Valid is copied from wanted too, so it must be true
// there for a later equal call to be skipped.
bool CGlStateCache::ChangeAttribs(const TGlAttribState& wanted)
{
    const TGlAttribState& a = m_Attribs;
    if (a.Valid && a.Buffer == wanted.Buffer && a.Fvf == wanted.Fvf && a.Stride == wanted.Stride &&
        a.Offset == wanted.Offset && a.Colors == wanted.Colors)
    {
        return false;
    }
    m_Attribs = wanted;
    return true;
}

void CGlStateCache::EnableAttribArray(GLuint index, bool on)
{
    if (index >= m_AttribArrays.size() || m_AttribArrays[index] == int(on))
    {
        return;
    }
    on ? glEnableVertexAttribArray(index) : glDisableVertexAttribArray(index);
    m_AttribArrays[index] = int(on);
}

void CGlStateCache::SetEffectClipFix(GLuint program, GLint location, float ySign)
{
    if (m_EffectClipFixProgram != program || m_EffectClipFix != ySign)
    {
        // Goes to the program in use, so program must be current by now. Only the last program is
        // remembered: two that alternate are sent the value at each switch.
        glUniform2f(location, ySign, 1.0f);
        m_EffectClipFixProgram = program;
        m_EffectClipFix = ySign;
    }
}

} // namespace Orka::Pyre::Device
