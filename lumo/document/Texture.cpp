/*
 * Keeps the process-wide list of document textures in step with the objects and runs each
 * texture's modifier chain. The constructor takes a number for the default name and appends the
 * object to the list; the destructor takes it out again. GetTexture passes one engine texture
 * pointer through the modifiers, so their order in the vector decides the result.
 */
#include "lumo/document/Texture.h"

#include "lumo/modifiers/TextureModifier.h"

#include <charconv>
#include <string>

namespace Lumo
{
namespace
{
std::list<CTexture*>& TextureList()
{
    // Being local to the function, the list exists from the first call on, also for a texture
    // constructed during static initialization.
    static std::list<CTexture*> list;
    return list;
}

// Names keep counting every texture ever made, also after some were destroyed.
std::size_t& TexturesMade()
{
    static std::size_t count = 0;
    return count;
}
} // namespace

namespace
{
// "tex" and the number, without the temporaries of concatenation.
std::string TextureName(std::size_t number)
{
    // Three letters and up to 20 digits, the length of the largest 64-bit number.
    char text[3 + 20] = {'t', 'e', 'x'};
    const auto end = std::to_chars(text + 3, text + sizeof(text), number).ptr;
    return std::string(text, end);
}
} // namespace

CTexture::CTexture()
    : m_Name(TextureName(TexturesMade()++)),
      m_ListEntry(TextureList().insert(TextureList().end(), this))
{
}

CTexture::~CTexture()
{
    TextureList().erase(m_ListEntry);
}

Orka::Pyre::CTexture* CTexture::GetTexture()
{
    Orka::Pyre::CTexture* texture = m_BaseTexture;
    for (const auto& modifier : m_Modifiers)
        texture = modifier->ApplyTexture(texture);
    return texture;
}

ITextureModifier* CTexture::AddModifier(std::unique_ptr<ITextureModifier> modifier)
{
    m_Modifiers.push_back(std::move(modifier));
    return m_Modifiers.back().get();
}

ITextureModifier* CTexture::GetModifier(std::size_t index) const
{
    return index < m_Modifiers.size() ? m_Modifiers[index].get() : nullptr;
}

std::unique_ptr<ITextureModifier> CTexture::RemoveModifier(std::size_t index)
{
    if (index >= m_Modifiers.size())
        return nullptr;
    auto modifier = std::move(m_Modifiers[index]);
    // The slot is null after the move; left in the chain, it would be dereferenced by GetTexture.
    // Later modifiers move down one index.
    m_Modifiers.erase(m_Modifiers.begin() + static_cast<std::ptrdiff_t>(index));
    return modifier;
}

void CTexture::SetModifiers(std::vector<std::unique_ptr<ITextureModifier>> modifiers)
{
    m_Modifiers = std::move(modifiers);
}

const std::list<CTexture*>& GetTextureList()
{
    return TextureList();
}

CTexture& FindTextureInList(std::string_view name)
{
    for (CTexture* texture : TextureList())
    {
        if (texture->m_Name == name)
            return *texture;
    }
    // Made on first use (after the list, so it is destroyed before it).
    static CTexture empty;
    return empty;
}

} // namespace Lumo
