/*
 * Draws a crate's image, builds a cube that shows the whole image on each face, saves it as glTF,
 * and later imports that glTF into the demo. WriteModelFiles has to run before AddModelSection, in
 * the same working directory, because the import reads back the file the first step wrote. The
 * imported group is not placed in "main" itself; a draw-group effect plays it there, seen through
 * a camera of its own.
 */
#include "tools/sample/SampleModel.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/ModelImport.h"
#include "orka/math/Vector3.h"
#include "orka/models/GltfBuilder.h"
#include "orka/patterns/VariableDescription.h"
#include "tools/sample/SampleDemo.h"

#include <array>
#include <cstdint>

namespace PyreSample
{
namespace
{

using Vector = Orka::Math::TVector3<float>;

// Relative names, so they resolve in the working directory. The material refers to the image by
// the same constant that WriteImage saves it under.
constexpr const char* kModelFile = "crate.gltf";
constexpr const char* kBufferFile = "crate.bin";
constexpr const char* kImageFile = "crate.png";

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Teal boards with dark seams, a light frame and a diagonal brace.
void CrateTexel(int x, int y, std::uint8_t* rgb)
{
    const bool frame = x < 5 || x > 58 || y < 5 || y > 58;
    const bool brace = !frame && (x - y >= -3 && x - y <= 3);
    const bool seam = !frame && y % 13 == 0;
    const int grain = (x * 7 + y * 3) % 9;
    if (frame || brace)
    {
        rgb[0] = std::uint8_t(80 + grain);
        rgb[1] = std::uint8_t(215 - grain);
        rgb[2] = std::uint8_t(200 - grain);
    }
    else if (seam)
    {
        rgb[0] = 15;
        rgb[1] = 90;
        rgb[2] = 85;
    }
    else
    {
        rgb[0] = std::uint8_t(30 + grain);
        rgb[1] = std::uint8_t(160 - grain);
        rgb[2] = std::uint8_t(150 - grain);
    }
}

// A cube of side 1.6 in glTF's conventions: four corners per face (so that
// each face has its own normal and the whole image), counter-clockwise seen
// from outside.
bool WriteCrate(std::string* error)
{
    struct SFace
    {
        Vector n, u, v; // u x v = n
    };
    // If u x v pointed against n, that face would wind clockwise and its normal would disagree
    // with its triangles.
    const std::array<SFace, 6> faces = {{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                         {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                         {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
                                         {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                         {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                         {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}}};
    constexpr float h = 0.8f;
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint32_t> indices;
    for (const SFace& f : faces)
    {
        // Index of this face's first corner, taken before its corners are added: 0, 4, up to 20.
        // The second face therefore gets triangles 4, 5, 6 and 4, 6, 7.
        const auto base = std::uint32_t(positions.size() / 3);
        // (-u -v), (+u -v), (+u +v), (-u +v); the image's top on +v.
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& [a, b] : corners)
        {
            // On the first face, corner (-1, -1) lands at (0.8, -0.8, 0.8) with texture coordinate
            // (0, 1), the image's bottom left.
            positions.insert(positions.end(), {h * (f.n.x + a * f.u.x + b * f.v.x),
                                               h * (f.n.y + a * f.u.y + b * f.v.y),
                                               h * (f.n.z + a * f.u.z + b * f.v.z)});
            normals.insert(normals.end(), {f.n.x, f.n.y, f.n.z});
            uvs.insert(uvs.end(), {(a + 1) * 0.5f, (1 - b) * 0.5f});
        }
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    Orka::Models::CGltfBuilder builder;
    Orka::Models::CGltfBuilder::TPrimitive crate;
    crate.position = builder.AddFloats(positions, 3);
    crate.normal = builder.AddFloats(normals, 3);
    crate.texcoord = builder.AddFloats(uvs, 2);
    crate.indices = builder.AddIndices(indices, 2);
    crate.material = builder.AddTexturedMaterial(kImageFile);
    builder.SetScene(
        {builder.AddNode({.name = "crate", .mesh = builder.AddMesh("crate", {crate})})});
    return builder.WriteGltf(kModelFile, kBufferFile, error);
}

} // namespace

std::vector<std::string> ModelSampleFiles()
{
    return {kImageFile, kBufferFile, kModelFile};
}

bool WriteModelFiles(std::string* error)
{
    return WriteImage(kImageFile, 64, CrateTexel, error) && WriteCrate(error);
}

bool AddModelSection(Lumo::CDocument& document, std::string* error)
{
    std::string reason;
    if (!Lumo::ImportModel(document, kModelFile, &reason, Lumo::EModelLook::EffectFileShader))
        return Fail(error, reason);
    // The group is looked up by the name derived from the file, and its effects are then used by
    // position: shader first, mesh second. The size check guards both accesses.
    const std::string group = Lumo::ModelImportBaseName(kModelFile);
    Lumo::CGroup* imported = document.FindGroup(group);
    if (!imported || imported->m_Effects.size() != 2)
        return Fail(error, "the crate's import made no shader and mesh effects");
    // The lit shading tints by a red diffuse colour: show the image as it is.
    imported->m_Effects[0]->SetValue<std::string>("Technique", "Textured");
    Lumo::IEffect* draw = imported->m_Effects[1];
    draw->SetValue("parametric_position", 1);
    // Binds the rotation to the modifier by text; if the effect has no such variable, the crate is
    // still added, without the turn.
    if (auto* turn = draw->FindVariable("yawpitchroll"))
        turn->SetFromText(".spin.MakeVector");

    // Over the skyline (layer 1 of "main"), after the shader that resets the
    // pipeline for the image sections (layer 0).
    Lumo::IEffect* camera = document.CreateEffect("Lumo::CEffectCamera", "crateCamera", "main",
                                                  kModelStart, kModelEnd, 2);
    Lumo::IEffect* play =
        document.CreateEffect("Lumo::CEffectDrawGroup", "crate", "main", kModelStart, kModelEnd, 3);
    if (!camera || !play)
        return Fail(error, "cannot create the crate's camera and group effects");
    camera->SetValue("Position", Vector{0.0f, 1.5f, -5.2f});
    camera->SetValue("LookAt", Vector{0.0f, 0.0f, 0.0f});
    play->SetValue<std::string>("group_id", group);
    return true;
}

} // namespace PyreSample
