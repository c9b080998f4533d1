/*
 * Fills a mesh buffer from the named object or objects of a model file. A computation returns at
 * once while both names match the last load; otherwise it reads the model, finds the matching
 * objects and joins their vertices, colours and indices into one buffer. Live reload shares the
 * remembered names and source list with it: a change to a listed file clears the remembered file
 * name.
 */
#include "lumo/modifiers/MeshModifierModel.h"

#include "orka/pyre/ResourceFile.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/FileAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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
    // Stored before the read, so a file that fails is neither read nor reported again until a name
    // changes or live reload clears it.
    m_LastFilename = filename;
    m_LastObject = object;

    std::string error;
    const Orka::Models::ModelPtr model = Orka::Pyre::ReadModelResource(filename, error);
    if (!model)
    {
        // Still listed after a failure, so that live reload can match the path once the file
        // changes.
        m_Sources = {filename};
        Orka::DebugOutput("Error, model file '" + filename + "': " + error + "\n");
        Orka::ReportLoadError(filename, error);
        return &m_Output;
    }
    m_Sources.clear();
    for (const auto& source : model->sources)
        m_Sources.push_back(source.path);

    // An object by its name, or a draw of several (one after the other).
    const std::vector<const Orka::Models::TModelObject*> found =
        Orka::Models::FindDrawnObjects(*model, object);
    if (found.empty())
        return &Orka::Pyre::GetEmptyMeshBuffer();

    // The reader guarantees every index is below its object's vertex count
    // and the totals within the model's limits; the vertices are kept
    // shared, drawn through the indices.
    std::size_t vertices = 0, indices = 0;
    for (const Orka::Models::TModelObject* part : found)
        vertices += part->vertices.size(), indices += part->indices.size();
    const auto n = static_cast<std::uint32_t>(vertices);
    m_Output.Resize(n);
    bool written = false;
    // A resize that failed leaves another vertex count; written then stays false, and the colours
    // and indices below are emptied too.
    if (m_Output.GetVertexCount() == n && m_Output.LockForWrite())
    {
        std::uint32_t at = 0;
        for (const Orka::Models::TModelObject* part : found)
        {
            // Copied as raw bytes, which needs TModelVertex to have the same layout as the
            // buffer's vertices.
            if (!part->vertices.empty())
                std::memcpy(m_Output.GetVertex(at), part->vertices.data(),
                            part->vertices.size() * sizeof(Orka::Models::TModelVertex));
            at += static_cast<std::uint32_t>(part->vertices.size());
        }
        written = m_Output.Unlock();
    }
    // Vertex colours where any part has them; white for a part without.
    std::vector<std::uint32_t> colors;
    for (const Orka::Models::TModelObject* part : found)
        if (!part->colors.empty())
            colors.resize(vertices, 0xFFFFFFFFu);
    if (!colors.empty())
    {
        std::size_t at = 0;
        for (const Orka::Models::TModelObject* part : found)
        {
            std::copy(part->colors.begin(), part->colors.end(),
                      colors.begin() + std::ptrdiff_t(at));
            // Advances by vertices even for a part without colours: with parts of 4 and 3 vertices
            // and only the second coloured, entries 0 to 3 stay white and 4 to 6 are copied.
            at += part->vertices.size();
        }
    }
    m_Output.SetColors(written ? colors.data() : nullptr,
                       written ? static_cast<std::uint32_t>(colors.size()) : 0);
    if (!written)
        m_Output.SetIndices(nullptr, 0);
    else if (found.size() == 1)
        m_Output.SetIndices(found[0]->indices.data(),
                            static_cast<std::uint32_t>(found[0]->indices.size()));
    else
    {
        Orka::Models::IndexList joined(indices);
        std::size_t at = 0;
        std::uint32_t offset = 0;
        for (const Orka::Models::TModelObject* part : found)
        {
            // Each part counts its indices from 0, so they shift by the vertices before it: index
            // 2 of a part that follows 4 vertices becomes 6.
            for (std::uint32_t index : part->indices)
                joined[at++] = index + offset;
            offset += static_cast<std::uint32_t>(part->vertices.size());
        }
        m_Output.SetIndices(joined.data(), static_cast<std::uint32_t>(joined.size()));
    }
    m_Output.GetFrames().clear();
    return &m_Output;
}

} // namespace Lumo
