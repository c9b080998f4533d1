#pragma once
// A named document mesh: no geometry of its own, an ordered chain of mesh
// modifiers whose last output is the mesh's geometry.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Orka::Pyre
{
class CMeshBuffer;
}

namespace Lumo
{

class IMeshModifier;

class CLumoMesh
{
public:
    CLumoMesh();
    ~CLumoMesh();
    CLumoMesh(const CLumoMesh&) = delete;
    CLumoMesh& operator=(const CLumoMesh&) = delete;

    // Runs the chain from the shared empty buffer, each modifier at most once
    // per frame, and keeps the last output as the current result.
    Orka::Pyre::CMeshBuffer* Evaluate();
    // Clears the computed flag of every modifier (once per frame).
    void ResetModifiers();

    IMeshModifier* AddModifier(std::unique_ptr<IMeshModifier> modifier);
    // The index-th modifier (from 0), or null.
    IMeshModifier* GetModifier(std::size_t index) const;
    // Takes the index-th modifier out of the chain and hands it to the
    // caller; null if there is none.
    std::unique_ptr<IMeshModifier> RemoveModifier(std::size_t index);
    const std::vector<std::unique_ptr<IMeshModifier>>& GetModifiers() const { return m_Modifiers; }

    std::string m_Name;
    // The output of the last evaluation (null before the first).
    Orka::Pyre::CMeshBuffer* m_Result = nullptr;

private:
    std::vector<std::unique_ptr<IMeshModifier>> m_Modifiers;
};

} // namespace Lumo
