/*
 * Loads and saves scenes through ReadObject and WriteObject. The file and memory readers meet in
 * ReadScene, so the camera lists are evened out on both routes, and success needs a good object
 * result as well as an archive that has not failed.
 */
#include "orka/objects/SceneFile.h"

namespace Orka::Objects
{

void NormaliseSceneCamera(CSceneImpl& scene)
{
    // Taken once, before either list changes, so both resizes use the same length.
    const std::size_t frames = scene.GetCameraFrameCount();
    scene.m_Projections->resize(frames);
    scene.m_Views->resize(frames);
}

bool ReadScene(CArchiveReader& in, CSceneImpl& scene)
{
    const bool ok = ReadObject(in, scene);
    NormaliseSceneCamera(scene);
    return ok && !in.Failed();
}

bool ReadSceneFile(const std::filesystem::path& path, CSceneImpl& scene, std::string* error)
{
    return ReadArchiveFile(
        path, [&scene](CArchiveReader& in) { return ReadScene(in, scene); }, error, SceneFileLimit);
}

bool ReadSceneMemory(const void* data, std::size_t size, CSceneImpl& scene, std::string* error)
{
    CArchiveReader in(data, size);
    if (ReadScene(in, scene))
        return true;
    // A read can fail without the archive holding a message, so a general one stands in.
    if (error)
        *error = in.Error().empty() ? std::string("invalid scene") : in.Error();
    return false;
}

bool WriteScene(CArchiveWriter& out, const CSceneImpl& scene)
{
    return WriteObject(out, scene) && !out.Failed();
}

bool WriteSceneFile(const std::filesystem::path& path, const CSceneImpl& scene, std::string* error)
{
    return WriteArchiveFile(
        path, [&scene](CArchiveWriter& out) { return WriteScene(out, scene); }, error);
}

} // namespace Orka::Objects
