#pragma once
// Reads an engine texture's image file again (the file changed on disk).

#include <string>

namespace Orka::Pyre
{

class CTexture;

// The new image replaces the device texture. A file that cannot be loaded
// now (missing, damaged, half written) keeps the image the texture had, and
// error says why. Video textures are not reloaded (false, no error).
bool ReloadTextureFromDisk(CTexture& texture, std::string& error);

} // namespace Orka::Pyre
