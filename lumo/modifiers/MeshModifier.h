#pragma once
// The mesh-modifier family. A document mesh runs its modifiers in order, each
// fed the previous one's output; a modifier computes its output at most once
// between two resets of its computed flag (once per frame). Concrete types
// derive from CMeshModifier<C> and name themselves with ORKA_REGISTERED_NAME.

#include "lumo/document/Modifier.h"
#include "orka/math/RandBatch.h"
#include "orka/patterns/AutoRegisteredFactory.h"
#include "orka/pyre/MeshBuffer.h"

#include <cstdint>
#include <string>

namespace Lumo
{

// A pseudo-random float from the C library's rand(): lo + (rand() mod 10000)
// * (hi - lo) * 0.0001, with lo the smaller and hi the larger of a and b;
// 10000 equally spaced values from lo up to just below hi.
float RandomBetween(float a, float b);
// The same with the value drawn from a batch of rand() values.
float RandomBetween(Orka::Math::CRandBatch& random, float a, float b);

class IMeshModifier : public CModifier, public Orka::Patterns::IAutoRegisteredFactory<IMeshModifier>
{
public:
    // The name the type goes by where the system recognises a modifier's kind.
    virtual std::string GetModifierName() const = 0;
    // Computes the result from the input; normally returns &m_Output.
    virtual Orka::Pyre::CMeshBuffer* Compute(Orka::Pyre::CMeshBuffer* input) = 0;

    // The output without computing when computed since the last reset;
    // otherwise marks computed first (a re-entrant Apply gets the current
    // output) and computes.
    Orka::Pyre::CMeshBuffer* Apply(Orka::Pyre::CMeshBuffer* input)
    {
        if (m_Computed)
            return &m_Output;
        m_Computed = true;
        return Compute(input);
    }
    void ResetComputed() { m_Computed = false; }
    bool IsComputed() const { return m_Computed; }

    Orka::Pyre::CMeshBuffer m_Output;

protected:
    bool m_Computed = false;
};

// C -> CMeshModifier<C> -> CAutoRegisteredFactory<IMeshModifier, C> -> IMeshModifier.
template <typename C>
class CMeshModifier : public Orka::Patterns::CAutoRegisteredFactory<IMeshModifier, C>
{
public:
    std::string GetModifierName() const override { return this->GetTypeName(); }
};

// The shared frame of the modifiers that change the positions of their input:
// the output gets the input's vertex count and frame list, and vertex i of
// the output is `change` applied to vertex i of the input. Normals and
// texture coordinates are copied unchanged. `change(in, x, y, z)` receives
// the input vertex (eight floats) and x, y, z preset to its position.
// The output keeps the input's indices (a shared corner is changed once) and
// vertex colours.
// An input without vertices empties the output.
template <typename F>
Orka::Pyre::CMeshBuffer* TransformVertices(Orka::Pyre::CMeshBuffer& output,
                                           Orka::Pyre::CMeshBuffer* input, F&& change)
{
    Orka::Pyre::CMeshBuffer& in = input != nullptr ? *input : Orka::Pyre::GetEmptyMeshBuffer();
    const std::uint32_t count = in.GetVertexCount();
    output.Resize(count);
    const bool readable = in.LockForRead();
    output.GetFrames() = in.GetFrames();
    output.ShareIndices(in);
    output.ShareColors(in);
    // A failed allocation leaves the output at another count: keep it as it was.
    if (readable && output.GetVertexCount() == count && output.LockForWrite())
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const float* v = in.GetVertex(i);
            float x = v[0], y = v[1], z = v[2];
            change(v, x, y, z);
            output.SetVertex(i, x, y, z, v[3], v[4], v[5], v[6], v[7]);
        }
        output.Unlock();
    }
    if (readable)
        in.Unlock();
    return &output;
}

} // namespace Lumo
