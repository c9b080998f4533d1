#pragma once
// A texture modifier that loads an image or video file through the engine's
// texture map. It loads again only when its "filename" changes.
//
// Lifetime: the engine texture is shared with every other user of the same
// file name, so this modifier never destroys it. When the name changes it
// only drops its pointer; the texture stays in the texture map (which keeps
// it for the rest of the process) and other holders keep a valid object.
// Should the texture's owner destroy it anyway, the map no longer lists it
// under the name and the next application loads the file again instead of
// returning the stale pointer.

#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/RegisteredName.h"

#include <string>
#include <vector>

namespace Lumo
{

class CTextureModifierFile : public CTextureModifier<CTextureModifierFile>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CTextureModifierFile");

    // Parameter "filename" (string, "Invierno.jpg").
    CTextureModifierFile();

    // The texture for "filename" (input ignored); null if none could be made.
    Orka::Pyre::CTexture* ApplyTexture(Orka::Pyre::CTexture* input) override;

    // The file name of the last load (empty before the first) and the texture
    // it gave.
    const std::string& GetLoadedName() const { return m_LoadedName; }
    Orka::Pyre::CTexture* GetLoadedTexture() const { return m_Texture; }

    // Files: the image of the last load. Live reload reads it again through
    // the texture map, which updates the shared texture in place.
    std::vector<std::string> GetFiles() const override { return {m_LoadedName}; }

private:
    std::string m_LoadedName;
    Orka::Pyre::CTexture* m_Texture = nullptr;
    bool m_Reload = true;
};

} // namespace Lumo
