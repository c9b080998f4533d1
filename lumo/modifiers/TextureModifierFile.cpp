#include "lumo/modifiers/TextureModifierFile.h"

#include "orka/pyre/Pyre.h"
#include "orka/pyre/TextureMap.h"

namespace Lumo
{

CTextureModifierFile::CTextureModifierFile()
{
    Add<std::string>("filename", "Invierno.jpg");
}

Orka::Pyre::CTexture* CTextureModifierFile::ApplyTexture(Orka::Pyre::CTexture*)
{
    const std::string name = GetValue<std::string>("filename");
    if (name != m_LoadedName)
        m_Reload = true;
    // A texture its owner destroyed has left the map: never hand it out again.
    else if (!m_Reload && Orka::Pyre::FindTexture(m_LoadedName) != m_Texture)
        m_Reload = true;

    if (m_Reload)
    {
        // Give up the previous texture without destroying it: it is shared by
        // file name with every other user and stays alive in the texture map.
        m_Texture = nullptr;
        Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
        m_Texture = pyre != nullptr ? pyre->LoadTexture(name) : Orka::Pyre::LoadTextureByName(name);
        if (m_Texture != nullptr && !m_Texture->IsRestored())
            m_Texture->OnRestoreDevice();
        m_Reload = false;
        m_LoadedName = name;
    }
    return m_Texture;
}

} // namespace Lumo
