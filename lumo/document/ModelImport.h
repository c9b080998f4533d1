#pragma once
// Turns a model file (glTF 2.0 .gltf or .glb, Wavefront .obj; read by
// orka/models) into document objects that draw it, in the shape of the scene
// import: one group named "MODEL_" + the path without its extension, and per
// draw of the model (the objects of a node that share a material), in the
// model's order, a mesh read from the file by a model-mesh modifier, an
// effect that draws it and, where the material changes from one draw to the
// next, a material effect (the engine's
// built-in material: base colour image times base colour factor, alpha mode
// and cutoff, as the file says) that binds that image as a texture: a file
// texture ("T" + the image path without its extension) for an image file
// beside the model, or a texture reading the image stored inside the model
// ("T" + the model path without its extension + "_image" + its index).
// Mesh and texture names already in use get "_2", "_3", ... Layer 0 holds
// the file's first camera (its animation too) or, for a file without one, a
// still camera "<group>_camera" that frames the model at rest
// (ModelFraming.h); draws of moving objects follow timed-key curves
// (ModelMotion.h). A model without animation lasts as long as "main"; a
// "main" without effects gets a "Draw Group" effect "<group>_play" that
// plays the group, so a new demo shows the model at once. The demo names the
// model file only, so the demo file stays small and the meshes follow the file. What of a valid
// file is left out (an image that is not there, points, skins, ...) is said
// once per import on standard error as `path: warning`.

#include <string>
#include <string_view>

namespace Lumo
{

class CDocument;

// True for the extensions of model files (.gltf, .glb, .obj, any letter case).
bool IsModelFile(std::string_view path);

// The name of the group an import of `path` makes.
std::string ModelImportBaseName(const std::string& path);

// Imports the model file at `path`. A file that cannot be read or breaks a
// reader's rule changes nothing and is reported once as `path: reason`: in
// *error when error is given, else as the document's message (caption
// "Error"). A model imported before (its group exists) is silently skipped.
// False when the import failed.
// look: EffectFileShader makes shader effects of the effect file
// "BasicShaders.fx" in place of material effects (the bundled sample's crate
// was made so and keeps its look).
// animationStart: the demo time in seconds the caller moves the animation's
// keys to after the import; a group of an animated model is made long
// enough to hold the animation from there.
enum class EModelLook
{
    BuiltInMaterial,
    EffectFileShader,
};
bool ImportModel(CDocument& document, const std::string& path, std::string* error = nullptr,
                 EModelLook look = EModelLook::BuiltInMaterial, double animationStart = 0.0);

// The File panel's import: "BASE_*.track" the track files of BASE
// (TrackFile.h), a shader-art source (.glsl, .json) or a model file by its
// extension, else a scene file. animationStart as for ImportModel.
bool ImportFile(CDocument& document, const std::string& path, std::string* error = nullptr,
                double animationStart = 0.0);

} // namespace Lumo
