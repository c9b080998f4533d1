#pragma once
// The files a model names beside itself (buffers, images, material
// libraries): only relative paths inside the model's folder are followed.
// Absolute paths, ".." components, schemes ("http:", "file:", ...) and
// backslashes are refused, so a model file never makes the program read
// anything but the files in its own folder.

#include <string>
#include <string_view>

namespace Orka::Models
{

// The reference with its %XX escapes decoded (a malformed escape stays as it is).
std::string DecodeUri(std::string_view uri);

// True for a "data:" URI, whose content is inside the model file.
bool IsDataUri(std::string_view uri);

// Joins a decoded reference to the folder of modelPath ("models/a.gltf" and
// "tex/b.png" give "models/tex/b.png"; "." components and repeated slashes
// are dropped). False, with the reason, for anything but a relative path
// inside that folder.
bool ResolveModelReference(const std::string& modelPath, std::string_view reference,
                           std::string& resolved, std::string& error);

// The reference as messages quote it: control characters replaced, at most
// 80 bytes.
std::string QuoteReference(std::string_view reference);

} // namespace Orka::Models
