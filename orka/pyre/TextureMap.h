#pragma once
// The process-wide texture map: file name (exact, case-sensitive) to the one
// engine texture made for it. The map does not own its textures; a texture
// leaves it when destroyed.

#include <cstddef>
#include <string>

namespace Orka::Patterns
{
template <typename T> class IBuilder;
}

namespace Orka::Pyre
{

class CTexture;

// The texture for name: the one already in the map, or a new one made by the
// video-texture builder (extensions .mpeg .mpg .asf .avi .wmf .mkv .mp4
// .webm .mov, exact case; only the last extension counts) or the plain-texture builder, entered
// in the map with its file name set. Nothing is loaded yet: a caller that needs
// the image now calls OnRestoreDevice() when IsRestored() is false.
CTexture* LoadTextureByName(const std::string& name);

// True when the name's last extension selects a video texture.
bool IsVideoFileName(const std::string& name);

// Replaces the builder used for video names (null restores the one that
// makes a CVideoTexture). Returns the previous replacement.
Orka::Patterns::IBuilder<CTexture>*
SetVideoTextureBuilder(Orka::Patterns::IBuilder<CTexture>* builder);

// Map lookups (no texture is made).
CTexture* FindTexture(const std::string& name);
std::size_t GetTextureMapSize();

// Called by the texture's destructor: removes the entry that refers to it.
void ForgetTexture(const CTexture* texture);

} // namespace Orka::Pyre
