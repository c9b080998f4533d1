#include "lumo/modifiers/TextureModifierModelImage.h"

#include "orka/pyre/ModelImageTexture.h"

namespace Lumo
{

CTextureModifierModelImage::CTextureModifierModelImage()
{
    Add<std::string>("filename", "");
    Add("image", 0);
}

CTextureModifierModelImage::~CTextureModifierModelImage() = default;

Orka::Pyre::CTexture* CTextureModifierModelImage::ApplyTexture(Orka::Pyre::CTexture*)
{
    const std::string model = GetValue<std::string>("filename");
    const int image = GetValue<int>("image");
    if (model.empty())
        return nullptr;
    // Made (and read) once per file and image; device resets restore it.
    if (!m_Texture || m_Texture->GetModel() != model || m_Texture->GetIndex() != image)
    {
        m_Texture = std::make_unique<Orka::Pyre::CModelImageTexture>(model, image);
        m_Texture->OnRestoreDevice();
    }
    return m_Texture.get();
}

std::vector<std::string> CTextureModifierModelImage::GetFiles() const
{
    return {GetValue<std::string>("filename")};
}

bool CTextureModifierModelImage::ReloadFile(const std::string& path, std::string&)
{
    // Made again from the changed file at the next use.
    if (m_Texture && m_Texture->GetModel() == path)
        m_Texture.reset();
    return true;
}

} // namespace Lumo
