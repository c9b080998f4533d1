#pragma once
// Imports a shader-art source (.glsl or .json, see ShaderArtSource.h) as one
// shader-art effect in "main": on the lowest track (layer) that has no effect
// yet, track 7 when every track has one, over the whole length of "main",
// named after the file (without its extension; "_2", "_3", ... when taken).
// The file is checked first as the effect will read it (limits, pass list,
// texture names and that the textures are in the demo folder); a refused
// file changes nothing.

#include <string>

namespace Lumo
{

class CDocument;
struct TShaderArtSource;

// The registered name of the shader-art effect type.
inline constexpr const char* kShaderArtEffectType = "Lumo::CEffectShaderArt";

// False with "path: reason" in *error (or as the document's message when
// error is null) when the file is refused.
bool ImportShaderArt(CDocument& document, const std::string& path, std::string* error = nullptr);

// The checks alone: the source reads (into source) and every texture or
// video it names is in the demo folder. False with the reason (no path) in
// error.
bool CheckShaderArtFile(const std::string& path, std::string& error, TShaderArtSource& source);

} // namespace Lumo
