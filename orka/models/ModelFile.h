#pragma once
// Reading model files into a TModel: glTF 2.0 (a .gltf with the buffers it
// names, or one .glb) and Wavefront OBJ (an .obj with its .mtl libraries).
// The parsing is done by maintained libraries (tinygltf, tinyobjloader),
// compiled into this folder only; nothing else includes them, and their code
// runs only when a model is read, so a demo without models never touches it.
//
// Every model file is read under the rules of the other readers: regular
// files only, ModelFileLimit bytes for the model file, for each buffer and
// for all files of one model together, MaterialFileLimit per material
// library; counts, offsets and indices are checked against the bytes
// actually read; files are named only by relative paths inside the model's
// folder (ModelPaths.h); images are not read here (the texture loader reads
// them later under the image limits). A file that breaks a rule gives no
// model and one reason.
//
// Files a right-handed format describes (+y up, counter-clockwise front
// faces) arrive in the engine's left-handed convention: z is negated and
// every triangle's winding reversed. OBJ texture coordinates are flipped to
// v downwards.

#include "orka/models/ModelData.h"
#include "orka/system/FileCache.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Orka::Models
{

inline constexpr std::uint64_t ModelFileLimit = 512ull << 20;   // .gltf, .glb, .obj, buffers
inline constexpr std::uint64_t MaterialFileLimit = 16ull << 20; // .mtl

enum class EModelFormat
{
    None,
    Gltf, // .gltf or .glb (the bytes tell text from binary)
    Obj,  // .obj
};

// The format by the path's extension, in any letter case.
EModelFormat ModelFormatOf(std::string_view path);

// Reads one file for a model: the bytes of the regular file at path, at most
// limit of them, or null with the reason (see ReadRegularFile). identity
// receives the identity of the file read.
using FReadFile = std::function<Orka::FileBytes(const std::string& path, std::uint64_t limit,
                                                std::string& error, Orka::TFileIdentity* identity)>;

// Reads straight from the file system (ReadRegularFile).
FReadFile PlainFileReader();

// Reads the model at path (and the files it names, through read). False,
// with the reason, when the file cannot be read or breaks a rule; model is
// then left unchanged.
bool ReadModelFile(const std::string& path, TModel& model, std::string& error,
                   const FReadFile& read = PlainFileReader());

// The same for a model file's bytes already in memory (fuzzing, benchmarks);
// path gives the format and the folder of the files it names.
bool ReadModelBytes(const std::string& path, const char* data, std::size_t size, TModel& model,
                    std::string& error, const FReadFile& read = PlainFileReader());

// The encoded bytes of image `index` stored inside the glTF model at path
// (TModelObject::image), at most limit of them, read through read under the
// model's rules. False with the reason (also for an OBJ, whose images are
// always files of their own).
bool ReadModelImage(const std::string& path, int index, std::uint64_t limit,
                    std::vector<unsigned char>& bytes, std::string& error,
                    const FReadFile& read = PlainFileReader());

} // namespace Orka::Models
