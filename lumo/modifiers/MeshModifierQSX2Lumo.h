#pragma once
// Loads one model of a QSX scene file, chosen by its object name: its
// vertices (position, normal, texture coordinate) and its per-frame world
// matrices. The input is ignored. The file is read again only when
// "filename" or "object" differs from the last load (successful or not).

#include "lumo/modifiers/MeshModifier.h"
#include "orka/patterns/RegisteredName.h"

#include <string>
#include <vector>

namespace Lumo
{

class CMeshModifierQSX2Lumo : public CMeshModifier<CMeshModifierQSX2Lumo>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CMeshModifierQSX2Lumo");

    CMeshModifierQSX2Lumo();

    // The output unchanged when the names are those of the last load or the
    // file cannot be opened; the shared empty buffer when the scene has no
    // model of that name; otherwise the output filled from the model.
    Orka::Pyre::CMeshBuffer* Compute(Orka::Pyre::CMeshBuffer* input) override;

    // Files: the scene of the last load, read again at the next computation.
    std::vector<std::string> GetFiles() const override { return {m_LastFilename}; }
    bool ReloadFile(const std::string& path, std::string& error) override;

    // The names of the last load (empty before the first).
    std::string m_LastFilename;
    std::string m_LastObject;
};

} // namespace Lumo
