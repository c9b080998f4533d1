#pragma once
// Reading the files a demo names (images, effect files, scenes, models): through the
// engine's file cache, so that each unchanged file is opened once however
// many effects, modifiers and device resets ask for it; directly when there
// is no engine (tools, some tests).

#include "orka/models/ModelCache.h"
#include "orka/objects/Scene.h"
#include "orka/pyre/device/Device.h"
#include "orka/system/FileCache.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orka::Pyre
{

// The bytes of the regular file at path, at most limit of them; null with the
// reason in error ("file doesn't exist", "not a file", "larger than ...").
Orka::FileBytes ReadResourceFile(const std::string& path, std::uint64_t limit, std::string& error,
                                 Orka::TFileIdentity* identity = nullptr);

enum class ESceneRead
{
    Complete,
    Unreadable, // not read at all: missing, not a file, too large, ...
    Damaged,    // "damaged scene file: ..."; scene holds what came before the damage
};

// Reads the scene file at path into scene (a fresh one) from those bytes;
// the reason for anything but Complete goes to error.
ESceneRead ReadSceneResource(const std::string& path, Orka::Objects::CSceneImpl& scene,
                             std::string& error);

// Reads the model file at path (with the files it names) through the file
// cache and the engine's model cache; null with the reason on failure.
Orka::Models::ModelPtr ReadModelResource(const std::string& path, std::string& error);

// The encoded bytes of image `index` stored inside the model file at path
// (see Orka::Models::ReadModelImage), read through the file cache, within
// the image file limit. False with the reason.
bool ReadModelImageResource(const std::string& path, int index, std::vector<unsigned char>& bytes,
                            std::string& error);

// Compiles the effect file at path from its bytes. A file that cannot be
// read or compiled gives null and is reported once on standard error (the
// compiler log goes to the debug output). source receives the identity of
// the file compiled, or nothing. problem, when given, receives
// "path: reason" on failure and is cleared on success.
Device::ShaderEffectPtr LoadEffectResource(Device::IDevice& device, const std::string& path,
                                           std::optional<Orka::TFileIdentity>& source,
                                           std::string* problem = nullptr);

} // namespace Orka::Pyre
