/*
 * Picks the glTF or OBJ reader by a path's extension and hands it the file's bytes, with a
 * CModelFiles made from the same read function for the other files. ReadModelFile loads the model
 * file and passes its bytes to ReadModelBytes, which parses into a local model and moves that out
 * on success. ReadModelImage goes its own way and reads the model file again for one image. The
 * bytes the model file takes are subtracted from the limit given to CModelFiles.
 */
#include "orka/models/ModelFile.h"

#include "orka/models/GltfReader.h"
#include "orka/models/ModelFiles.h"
#include "orka/models/ObjReader.h"

#include <algorithm>
#include <cctype>

namespace Orka::Models
{
namespace
{

std::string LowerExtension(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot in a folder name starts no extension: in "a.b/model" the dot is at 1 and the slash at
    // 3, so the result is empty.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string extension(path.substr(dot));
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

} // namespace

EModelFormat ModelFormatOf(std::string_view path)
{
    const std::string extension = LowerExtension(path);
    if (extension == ".gltf" || extension == ".glb")
        return EModelFormat::Gltf;
    if (extension == ".obj")
        return EModelFormat::Obj;
    return EModelFormat::None;
}

FReadFile PlainFileReader()
{
    return [](const std::string& path, std::uint64_t limit, std::string& error,
              Orka::TFileIdentity* identity) -> Orka::FileBytes
    {
        Orka::FileBuffer bytes;
        if (!Orka::ReadRegularFile(path, limit, bytes, error, identity))
            return nullptr;
        return std::make_shared<const Orka::FileBuffer>(std::move(bytes));
    };
}

bool ReadModelBytes(const std::string& path, const char* data, std::size_t size, TModel& model,
                    std::string& error, const FReadFile& read)
{
    const EModelFormat format = ModelFormatOf(path);
    if (format == EModelFormat::None)
    {
        error = "not a model file (.gltf, .glb or .obj)";
        return false;
    }
    if (size > ModelFileLimit)
    {
        error = "larger than the limit of " + Orka::FormatByteLimit(ModelFileLimit);
        return false;
    }
    // The size check above keeps this subtraction from wrapping. A model file of 500 MiB leaves 12
    // MiB for the others.
    CModelFiles files(path, read, ModelFileLimit - size);
    TModel result;
    const bool ok = format == EModelFormat::Gltf ? ReadGltf(data, size, files, result, error)
                                                 : ReadObj(data, size, files, result, error);
    if (!ok)
        return false;
    // Reached only after a successful parse, so a failed one leaves the caller's model as it was.
    model.objects = std::move(result.objects);
    model.draws = std::move(result.draws);
    model.warnings = std::move(result.warnings);
    model.animation = std::move(result.animation);
    model.sources = std::move(files.Sources());
    return true;
}

bool ReadModelImage(const std::string& path, int index, std::uint64_t limit,
                    std::vector<unsigned char>& bytes, std::string& error, const FReadFile& read)
{
    if (ModelFormatOf(path) != EModelFormat::Gltf)
    {
        error = "only glTF files hold images inside them";
        return false;
    }
    const Orka::FileBytes file = read(path, ModelFileLimit, error, nullptr);
    if (!file)
        return false;
    // Relies on read keeping to the limit it was given, since a larger file would wrap the
    // unsigned subtraction.
    CModelFiles files(path, read, ModelFileLimit - file->size());
    return ReadGltfImage(file->data(), file->size(), files, index, limit, bytes, error);
}

bool ReadModelFile(const std::string& path, TModel& model, std::string& error,
                   const FReadFile& read)
{
    // Tested before reading, so a path with another extension is refused without calling read.
    if (ModelFormatOf(path) == EModelFormat::None)
    {
        error = "not a model file (.gltf, .glb or .obj)";
        return false;
    }
    Orka::TFileIdentity identity;
    const Orka::FileBytes bytes = read(path, ModelFileLimit, error, &identity);
    if (!bytes)
        return false;
    if (!ReadModelBytes(path, bytes->data(), bytes->size(), model, error, read))
        return false;
    // Has to follow ReadModelBytes, which replaces model.sources and would drop an entry added
    // earlier.
    model.sources.insert(model.sources.begin(), TModelSource{path, identity});
    return true;
}

} // namespace Orka::Models
