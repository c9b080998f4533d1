/*
 * Turns paths into file bytes, scenes, models, image data and compiled effects. The scene and
 * effect loaders call ReadResourceFile directly, while the two model readers hand it to the model
 * code as a callback, so the reads made through it use the engine's file cache whenever there is
 * an engine. Failures come back as a result value plus a reason string; the effect loader also
 * reports them itself.
 */
#include "orka/pyre/ResourceFile.h"

#include "orka/objects/SceneFile.h"
#include "orka/pyre/Pyre.h"
#include "orka/system/DebugOutput.h"

#include <utility>
#include <vector>

namespace Orka::Pyre
{

Orka::FileBytes ReadResourceFile(const std::string& path, std::uint64_t limit, std::string& error,
                                 Orka::TFileIdentity* identity)
{
    if (CPyre* pyre = GetPyre())
        return pyre->GetFileCache().Read(path, limit, error, identity);
    // Without an engine nothing is cached: each call reads the file anew, and the caller holds the
    // only reference to the bytes.
    Orka::FileBuffer bytes;
    if (!Orka::ReadRegularFile(path, limit, bytes, error, identity))
        return nullptr;
    return std::make_shared<const Orka::FileBuffer>(std::move(bytes));
}

ESceneRead ReadSceneResource(const std::string& path, Orka::Objects::CSceneImpl& scene,
                             std::string& error)
{
    const Orka::FileBytes bytes = ReadResourceFile(path, Orka::SceneFileLimit, error);
    if (!bytes)
        return ESceneRead::Unreadable;
    if (Orka::Objects::ReadSceneMemory(bytes->data(), bytes->size(), scene, &error))
        return ESceneRead::Complete;
    error = "damaged scene file: " + error;
    return ESceneRead::Damaged;
}

Orka::Models::ModelPtr ReadModelResource(const std::string& path, std::string& error)
{
    const Orka::Models::FReadFile read = [](const std::string& file, std::uint64_t limit,
                                            std::string& reason, Orka::TFileIdentity* identity)
    { return ReadResourceFile(file, limit, reason, identity); };
    if (CPyre* pyre = GetPyre())
        return pyre->GetModelCache().Read(path, read, error);
    // With no model cache to share from, each call parses into a model of its own, dropped again
    // if reading fails.
    auto model = std::make_shared<Orka::Models::TModel>();
    if (!Orka::Models::ReadModelFile(path, *model, error, read))
        return nullptr;
    return model;
}

bool ReadModelImageResource(const std::string& path, int index, std::vector<unsigned char>& bytes,
                            std::string& error)
{
    const Orka::Models::FReadFile read = [](const std::string& file, std::uint64_t limit,
                                            std::string& reason, Orka::TFileIdentity* identity)
    { return ReadResourceFile(file, limit, reason, identity); };
    return Orka::Models::ReadModelImage(path, index, Orka::ImageFileLimit, bytes, error, read);
}

Device::ShaderEffectPtr LoadEffectResource(Device::IDevice& device, const std::string& path,
                                           std::optional<Orka::TFileIdentity>& source,
                                           std::string* problem)
{
    // Cleared before anything can fail, so on return source holds an identity exactly when an
    // effect is returned.
    source.reset();
    if (problem != nullptr)
        problem->clear();
    std::string error;
    Orka::TFileIdentity identity;
    const Orka::FileBytes bytes = ReadResourceFile(path, Orka::EffectFileLimit, error, &identity);
    Device::ShaderEffectPtr effect;
    // Reading and compiling are given the same error string, so the failure branch below serves
    // both. Only a failed read writes its debug line here.
    if (bytes)
        effect = device.CreateEffectFromText(std::string_view(bytes->data(), bytes->size()), path,
                                             &error);
    else
        Orka::DebugOutput("Error, cannot open effect file '" + path + "': " + error + "\n");
    if (!effect)
    {
        Orka::ReportLoadError(path, error);
        if (problem != nullptr)
            *problem = path + ": " + error;
        return nullptr;
    }
    source = identity;
    return effect;
}

} // namespace Orka::Pyre
