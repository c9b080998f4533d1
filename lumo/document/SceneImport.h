#pragma once
// Turns a QSX scene file into document objects that play it: one group named
// "QSX_" + the path without its last four characters, a 3D-shape effect that
// replays the scene's camera, and per model a mesh read from the file by a
// scene-mesh modifier, an effect that draws it and, where the texture changes
// from one model to the next, a shader effect that binds the texture.

#include <string>

namespace Lumo
{

class CDocument;

// Imports the scene file at `path` into the document. A file that cannot be
// opened or is damaged is refused with the message `path: reason` (caption
// "Error"), or with that text in *error when error is given, and the
// document stays as it was. A scene imported before (its group exists) is
// silently skipped. False when the import failed.
bool ImportScene(CDocument& document, const std::string& path, std::string* error = nullptr);

// The name of the group an import of `path` makes.
std::string SceneImportBaseName(const std::string& path);

} // namespace Lumo
