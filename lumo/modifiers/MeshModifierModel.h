#pragma once
// Loads one object of a model file (glTF or OBJ, see orka/models), or one
// draw of several (the parts of a node that share a material), chosen by its
// name: its vertices and indices become the output's (each shared corner
// stored once; a draw's objects one after the other), with no animation
// frames. The input is ignored. Like
// the scene-file modifier, the file is read again only when "filename" or
// "object" differs from the last load, or when live reload says that one of
// the files it was read from changed.

#include "lumo/modifiers/MeshModifier.h"
#include "orka/patterns/RegisteredName.h"

#include <string>
#include <vector>

namespace Lumo
{

class CMeshModifierModel : public CMeshModifier<CMeshModifierModel>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CMeshModifierModel");

    // Parameters "filename" (string, "model.gltf") and "object" (string, "").
    CMeshModifierModel();

    // The output unchanged when the names are those of the last load or the
    // model cannot be read (reported once as "file: reason"); the shared
    // empty buffer when the model has no object of that name; otherwise the
    // output filled from the object.
    Orka::Pyre::CMeshBuffer* Compute(Orka::Pyre::CMeshBuffer* input) override;

    // Files: those of the last load; a change to any of them makes the next
    // computation read the model again.
    std::vector<std::string> GetFiles() const override { return m_Sources; }
    bool ReloadFile(const std::string& path, std::string& error) override;

    // The names of the last load (empty before the first); clearing the file
    // name makes the next computation read the model again.
    std::string m_LastFilename;
    std::string m_LastObject;
    // The files the last load read (the model file first), or just the model
    // file when it could not be read.
    std::vector<std::string> m_Sources;
};

} // namespace Lumo
