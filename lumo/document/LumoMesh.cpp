/*
 * Runs a chain of mesh modifiers and draws what comes out. Evaluate feeds each modifier the buffer
 * its predecessor returned and stores the last one in m_Result, which both drawing methods test
 * before they evaluate again. The chain owns its modifiers until RemoveModifier hands one back.
 */
#include "lumo/document/LumoMesh.h"

#include "lumo/modifiers/MeshModifier.h"
#include "orka/math/Matrix.h"
#include "orka/pyre/MeshBuffer.h"
#include "orka/pyre/Pyre.h"

namespace Lumo
{

CLumoMesh::CLumoMesh() = default;
CLumoMesh::~CLumoMesh() = default;

Orka::Pyre::CMeshBuffer* CLumoMesh::Evaluate()
{
    Orka::Pyre::CMeshBuffer* buffer = &Orka::Pyre::GetEmptyMeshBuffer();
    m_Result = buffer;
    for (const auto& modifier : m_Modifiers)
    {
        buffer = modifier->Apply(buffer);
        // A null output is replaced by the empty buffer, so neither the next modifier nor the
        // caller receives null.
        if (buffer == nullptr)
            buffer = &Orka::Pyre::GetEmptyMeshBuffer();
    }
    m_Result = buffer;
    return buffer;
}

void CLumoMesh::Draw(double t, bool parametric)
{
    // Before the first evaluation m_Result is null, not the empty buffer, so the first draw does
    // run the chain.
    if (m_Result == &Orka::Pyre::GetEmptyMeshBuffer())
        return;
    Evaluate()->Draw(t, parametric);
}

void CLumoMesh::DrawCopies(const std::vector<Orka::Math::TMatrix>& worlds)
{
    if (worlds.empty())
        return;
    if (m_Result == &Orka::Pyre::GetEmptyMeshBuffer())
    {
        // Copy by copy, the world would still have been set for each.
        if (Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre())
            pyre->SetWorld(worlds.back());
        return;
    }
    Evaluate()->DrawCopies(worlds);
}

void CLumoMesh::ResetModifiers()
{
    for (const auto& modifier : m_Modifiers)
        modifier->ResetComputed();
}

IMeshModifier* CLumoMesh::AddModifier(std::unique_ptr<IMeshModifier> modifier)
{
    m_Modifiers.push_back(std::move(modifier));
    return m_Modifiers.back().get();
}

IMeshModifier* CLumoMesh::GetModifier(std::size_t index) const
{
    return index < m_Modifiers.size() ? m_Modifiers[index].get() : nullptr;
}

std::unique_ptr<IMeshModifier> CLumoMesh::RemoveModifier(std::size_t index)
{
    if (index >= m_Modifiers.size())
        return nullptr;
    auto modifier = std::move(m_Modifiers[index]);
    // The moved-from slot is null and must go, or Evaluate would call through it; later modifiers
    // move down one index.
    m_Modifiers.erase(m_Modifiers.begin() + static_cast<std::ptrdiff_t>(index));
    return modifier;
}

} // namespace Lumo
