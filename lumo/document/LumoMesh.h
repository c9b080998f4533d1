#pragma once
// A named document mesh: no geometry of its own, an ordered chain of mesh
// modifiers whose last output is the mesh's geometry.

#include "orka/math/Matrix.h"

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
    // per frame, and keeps the last output as the current result. While the
    // chain runs the current result is the shared empty buffer, so a mesh
    // that is drawn from inside its own chain draws nothing.
    Orka::Pyre::CMeshBuffer* Evaluate();
    // Evaluates the chain and draws the result at time t (seconds). Unless
    // parametric, the world matrix becomes the result's recorded frame for t
    // (30 frames per second, looping). Nothing happens while the current
    // result is the shared empty buffer: a chain that produced nothing is
    // not run again by drawing until the next Evaluate.
    void Draw(double t, bool parametric);
    // Draws a copy per world matrix, in order, with the same pixels and end
    // state as setting the engine's world to each and calling Draw(t, true).
    void DrawCopies(const std::vector<Orka::Math::TMatrix>& worlds);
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
