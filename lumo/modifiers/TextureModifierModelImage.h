#pragma once
// A texture modifier that shows an image stored inside a model file: image
// "image" (its index among the file's images) of the glTF file "filename",
// held in a buffer view or a data: URI. The demo names the model file only,
// so it stays small and the model stays the one source; the image is read
// again when the model file changes.
//
// Lifetime: the engine texture belongs to this modifier (it is not shared
// through the texture map) and goes with it.

#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/RegisteredName.h"

#include <memory>
#include <string>

namespace Orka::Pyre
{
class CModelImageTexture;
}

namespace Lumo
{

class CTextureModifierModelImage : public CTextureModifier<CTextureModifierModelImage>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CTextureModifierModelImage");

    // Parameters "filename" (string, "") and "image" (int, 0).
    CTextureModifierModelImage();
    ~CTextureModifierModelImage() override;

    // The texture of that image (input ignored); made again when a parameter
    // changed. Drawing with an image that cannot be read draws untextured.
    Orka::Pyre::CTexture* ApplyTexture(Orka::Pyre::CTexture* input) override;

    std::vector<std::string> GetFiles() const override;
    bool ReloadFile(const std::string& path, std::string& error) override;

private:
    std::unique_ptr<Orka::Pyre::CModelImageTexture> m_Texture;
};

} // namespace Lumo
