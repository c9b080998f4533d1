#pragma once
// The bundled sample demo, made from code: the scene files it imports, the
// texture images, and the demo file "demo.dem" built with the document's own
// operations. The output is the same bytes on every run, so the committed
// copy in samples/demo can be checked against a fresh one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace PyreSample
{

// The files MakeSampleDemo writes, in the order written. "BasicShaders.fx",
// which the demo's shader effects use, is not among them: it lives beside
// them in samples/demo.
std::vector<std::string> SampleDemoFiles();

// Writes the sample's files into `directory` (made if missing). The working
// directory is switched to it while the demo is built, because the demo
// names its files relative to its own folder, and restored afterwards.
// False, with a message in *error, when a file cannot be written.
bool MakeSampleDemo(const std::filesystem::path& directory, std::string* error = nullptr);

// Writes a size x size RGB PNG whose texel (x, y) `texel` fills in. The bytes
// depend only on the texels: the encoder has no time stamps or other varying fields.
using FTexel = std::function<void(int x, int y, std::uint8_t* rgb)>;
bool WriteImage(const std::filesystem::path& path, int size, const FTexel& texel,
                std::string* error);

// Timeline of "main" (seconds), for tests and the run notes.
inline constexpr double kSceneEnd = 10.0;   // the imported scene plays in [0, 10]
inline constexpr double kFlashStart = 10.0; // a short flash of random colours
inline constexpr double kFlashEnd = 10.2;
inline constexpr double kGrowStart = 15.0;  // the mesh changes to the grown texture
inline constexpr double kTwisterEnd = 20.0; // the twisted mesh plays in [10, 20]
inline constexpr double kDemoLength = 55.0; // then the sections of SampleEffects.h

// The camera of the second half stands at (0, 2, kTwisterCameraZ) looking at the origin.
inline constexpr float kTwisterCameraZ = -12.0f;

} // namespace PyreSample
