#pragma once
// Reading and writing QSX scene files. The readers of scenes (scene import,
// 3D-shape effect, scene-mesh modifier) go through ReadSceneFile, which also
// makes the camera usable: a scene whose projection and view lists differ in
// length keeps the shorter length for both.

#include "orka/objects/Archive.h"
#include "orka/objects/Scene.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace Orka::Objects
{

// Truncates the longer of the two camera lists to the length of the shorter,
// so that every frame index valid for one is valid for the other.
void NormaliseSceneCamera(CSceneImpl& scene);

// Reads a scene from an archive into `scene` (a freshly constructed one) and
// normalises its camera. On failure the members read so far keep their
// values, and the camera is normalised all the same.
bool ReadScene(CArchiveReader& in, CSceneImpl& scene);

// Reads the scene file at `path`. False when the file cannot be opened or is
// damaged, with a message in *error; the scene then holds what could be read.
bool ReadSceneFile(const std::filesystem::path& path, CSceneImpl& scene,
                   std::string* error = nullptr);

// Reads a scene from a block of memory (fuzzers, benchmarks, tests).
bool ReadSceneMemory(const void* data, std::size_t size, CSceneImpl& scene,
                     std::string* error = nullptr);

// Writes the scene's archive form.
bool WriteScene(CArchiveWriter& out, const CSceneImpl& scene);

// Writes the scene file at `path` through a temporary file beside it, which
// replaces `path` only when everything was written: a failed write leaves any
// previous file untouched.
bool WriteSceneFile(const std::filesystem::path& path, const CSceneImpl& scene,
                    std::string* error = nullptr);

} // namespace Orka::Objects
