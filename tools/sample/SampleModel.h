#pragma once
// The sample demo's model: a textured crate that the generator writes as
// glTF ("crate.gltf" with its buffer "crate.bin" and image "crate.png"),
// since no modelling tool runs here, and that the demo imports as a user
// would. It turns in front of the scrolling skyline. Called by the sample
// generator (SampleDemo.cpp).

#include <string>
#include <vector>

namespace Lumo
{
class CDocument;
}

namespace PyreSample
{

// The crate's section in "main" (seconds): the skyline's own four seconds.
inline constexpr double kModelStart = 26.0;
inline constexpr double kModelEnd = 30.0;

// The files WriteModelFiles writes.
std::vector<std::string> ModelSampleFiles();

// Writes the crate's image, buffer and glTF file into the working directory.
bool WriteModelFiles(std::string* error);

// Imports the crate and plays it in its section, turned by the operate
// modifier "spin" (which must exist).
bool AddModelSection(Lumo::CDocument& document, std::string* error);

} // namespace PyreSample
