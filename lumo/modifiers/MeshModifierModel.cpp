#include "lumo/modifiers/MeshModifierModel.h"

#include "orka/pyre/ResourceFile.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/FileAccess.h"

#include <cstdint>
#include <cstring>

namespace Lumo
{

CMeshModifierModel::CMeshModifierModel()
{
    Add<std::string>("filename", "model.gltf");
    Add<std::string>("object", "");
}

bool CMeshModifierModel::ReloadFile(const std::string& path, std::string&)
{
    for (const std::string& source : m_Sources)
        if (source == path)
            m_LastFilename.clear();
    return true;
}

Orka::Pyre::CMeshBuffer* CMeshModifierModel::Compute(Orka::Pyre::CMeshBuffer*)
{
    const std::string filename = GetValue<std::string>("filename");
    const std::string object = GetValue<std::string>("object");
    if (filename == m_LastFilename && object == m_LastObject)
        return &m_Output;
    m_LastFilename = filename;
    m_LastObject = object;

    std::string error;
    const Orka::Models::ModelPtr model = Orka::Pyre::ReadModelResource(filename, error);
    if (!model)
    {
        m_Sources = {filename};
        Orka::DebugOutput("Error, model file '" + filename + "': " + error + "\n");
        Orka::ReportLoadError(filename, error);
        return &m_Output;
    }
    m_Sources.clear();
    for (const auto& source : model->sources)
        m_Sources.push_back(source.path);

    const Orka::Models::TModelObject* found = nullptr;
    for (const auto& candidate : model->objects)
        if (candidate.name == object)
        {
            found = &candidate;
            break;
        }
    if (found == nullptr)
        return &Orka::Pyre::GetEmptyMeshBuffer();

    // The reader guarantees every index is below the vertex count; the
    // vertices are kept shared, drawn through the indices.
    const auto n = static_cast<std::uint32_t>(found->vertices.size());
    m_Output.Resize(n);
    bool written = false;
    if (m_Output.GetVertexCount() == n && m_Output.LockForWrite())
    {
        if (n > 0)
            std::memcpy(m_Output.GetVertex(0), found->vertices.data(),
                        std::size_t(n) * sizeof(Orka::Models::TModelVertex));
        written = m_Output.Unlock();
    }
    if (written)
        m_Output.SetIndices(found->indices.data(),
                            static_cast<std::uint32_t>(found->indices.size()));
    else
        m_Output.SetIndices(nullptr, 0);
    m_Output.GetFrames().clear();
    return &m_Output;
}

} // namespace Lumo
