#pragma once
// An engine texture made from an image stored inside a model file (a glTF
// image in a buffer view or a data: URI), so that a model that carries its
// own images needs no image files beside it. It is made again from the model
// file when the device is restored or the file changed, decoded under the
// same limits as image files. It is not in the texture map: its owner (the
// texture modifier that names it) destroys it.

#include "orka/pyre/Texture.h"

#include <string>

namespace Orka::Pyre
{

class CModelImageTexture : public CTexture
{
public:
    // Image `index` of the model file at `model`.
    CModelImageTexture(std::string model, int index);

    // Keeps a device texture made from an unchanged model file; otherwise
    // reads and decodes the image again. An image that cannot be read or
    // decoded leaves no device texture (drawing with it draws untextured)
    // and is reported once as `model: reason`.
    void OnRestoreDevice() override;

    const std::string& GetModel() const { return m_Model; }
    int GetIndex() const { return m_Index; }

private:
    std::string m_Model;
    int m_Index;
    std::optional<Orka::TFileIdentity> m_Made; // of the model file the texture was made from
};

} // namespace Orka::Pyre
