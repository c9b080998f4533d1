/*
 * Reads one model's vertices and per-frame matrices from a scene file into m_Output, which later
 * calls hand out again as long as both names stay the same. Compute compares the two parameters
 * with the remembered names, reads the scene into a local object, searches it by object name and
 * copies what it needs before that object goes. ReloadFile only forgets the file name, so the
 * actual reading waits for the next Compute.
 */
#include "lumo/modifiers/MeshModifierQSX2Lumo.h"

#include "orka/pyre/ResourceFile.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/FileAccess.h"

#include <cstdint>
#include <string>

namespace Lumo
{

CMeshModifierQSX2Lumo::CMeshModifierQSX2Lumo()
{
    Add<std::string>("filename", "fenna.qsx");
    Add<std::string>("object", "Cylinder01");
}

bool CMeshModifierQSX2Lumo::ReloadFile(const std::string& path, std::string&)
{
    if (m_LastFilename == path)
        m_LastFilename.clear();
    return true;
}

Orka::Pyre::CMeshBuffer* CMeshModifierQSX2Lumo::Compute(Orka::Pyre::CMeshBuffer*)
{
    const std::string filename = GetValue<std::string>("filename");
    const std::string object = GetValue<std::string>("object");
    if (filename == m_LastFilename && object == m_LastObject)
        return &m_Output;
    // Remembered before reading, so a file that fails is reported once and not read again on every
    // call.
    m_LastFilename = filename;
    m_LastObject = object;

    // A damaged file still gives whatever could be read before the damage.
    Orka::Objects::CScene scene;
    std::string error;
    const Orka::Pyre::ESceneRead result = Orka::Pyre::ReadSceneResource(filename, scene, error);
    if (result != Orka::Pyre::ESceneRead::Complete)
    {
        Orka::DebugOutput("Error, scene file '" + filename + "': " + error + "\n");
        Orka::ReportLoadError(filename, error);
    }
    if (result == Orka::Pyre::ESceneRead::Unreadable)
        return &m_Output;

    // Points into the local scene, so it is valid only inside this call. With duplicate names the
    // first model wins.
    const Orka::Objects::CModelImpl* model = nullptr;
    for (const auto& candidate : *scene.m_Models)
        if (*candidate.m_Name == object)
        {
            model = &candidate;
            break;
        }
    if (model == nullptr)
        return &Orka::Pyre::GetEmptyMeshBuffer();

    const auto& vertices = *model->m_Mesh->m_Vertices;
    const auto n = static_cast<std::uint32_t>(vertices.size());
    m_Output.Resize(n);
    // The count is checked after Resize so that SetVertex stays within the buffer; otherwise the
    // vertices are skipped.
    if (m_Output.GetVertexCount() == n && m_Output.LockForWrite())
    {
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const Orka::Objects::CVertice& v = vertices[i];
            m_Output.SetVertex(i, v.m_Position[0], v.m_Position[1], v.m_Position[2], v.m_Normal[0],
                               v.m_Normal[1], v.m_Normal[2], v.m_TexCoord[0], v.m_TexCoord[1]);
        }
        m_Output.Unlock();
    }
    m_Output.GetFrames() = *model->m_Matrices;
    return &m_Output;
}

} // namespace Lumo
