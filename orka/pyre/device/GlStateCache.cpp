/*
 * Compares each requested binding with the one last recorded and calls GL only when they differ,
 * then records the new name. This holds only while bindings made elsewhere are recorded here or
 * put back afterwards. The deletion handlers clear remembered names because GL can reuse them, and
 * a new object under an old name would otherwise seem bound already.
 */
#include "orka/pyre/device/GlStateCache.h"

namespace Orka::Pyre::Device
{

void CGlStateCache::BindArrayBuffer(GLuint name)
{
    if (ArrayBuffer != name)
    {
        glBindBuffer(GL_ARRAY_BUFFER, name);
        ArrayBuffer = name;
    }
}

void CGlStateCache::BindElementBuffer(GLuint name)
{
    if (ElementBuffer != name)
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        ElementBuffer = name;
    }
}

void CGlStateCache::BindTextureUnit(GLuint unit, GLuint name)
{
    // Units beyond the 16 tracked are ignored, with no GL call.
    if (unit >= Units.size())
    {
        return;
    }
    if (Units[unit] != name)
    {
        if (ActiveUnit != unit)
        {
            glActiveTexture(GL_TEXTURE0 + unit);
            ActiveUnit = unit;
        }
        glBindTexture(GL_TEXTURE_2D, name);
        Units[unit] = name;
    }
    else if (ActiveUnit != unit)
    {
        // Callers bind in order to change the texture's parameters or data.
        glActiveTexture(GL_TEXTURE0 + unit);
        ActiveUnit = unit;
    }
}

void CGlStateCache::BindFramebuffer(GLuint name)
{
    if (Framebuffer != name)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, name);
        Framebuffer = name;
    }
}

void CGlStateCache::UseProgram(GLuint name)
{
    if (Program != name)
    {
        glUseProgram(name);
        Program = name;
    }
}

void CGlStateCache::OnBufferDeleted(GLuint name)
{
    if (ArrayBuffer == name)
    {
        ArrayBuffer = 0;
    }
    if (ElementBuffer == name)
    {
        ElementBuffer = 0;
    }
    // The attribute pointers refer to the deleted buffer, so they must be set up again even if a
    // new buffer gets the same name.
    if (Attribs.Buffer == name)
    {
        Attribs.Valid = false;
    }
}

void CGlStateCache::OnTextureDeleted(GLuint name, GLuint framebuffer, GLuint fallback)
{
    for (GLuint& unit : Units)
    {
        if (unit == name)
        {
            unit = 0;
        }
    }
    // A zero framebuffer means the texture had none, so the current binding is left alone.
    if (framebuffer && Framebuffer == framebuffer)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, fallback);
        Framebuffer = fallback;
    }
}

void CGlStateCache::OnProgramDeleted(GLuint name)
{
    if (Program == name)
    {
        Program = 0;
    }
    if (EffectClipFixProgram == name)
    {
        EffectClipFixProgram = 0;
    }
}

} // namespace Orka::Pyre::Device
