#pragma once
// Writes glTF 2.0 files from code: the sample generator, the tests and the
// benchmarks make their models with it (no modelling tool runs here). The
// data is written as given, in glTF's own conventions (right-handed, +y up,
// counter-clockwise front faces); the reader converts on the way in. All
// data goes into one buffer, written beside a .gltf, inside it as a data:
// URI, or as the binary chunk of a .glb. The output depends only on what was
// added.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Orka::Models
{

class CGltfBuilder
{
public:
    struct TPrimitive
    {
        int position = -1; // accessor indices; -1 for none
        int normal = -1;
        int texcoord = -1;
        int indices = -1;
        int material = -1;
        int color = -1; // COLOR_0
        // KHR_draco_mesh_compression: the buffer view of the compressed data
        // (-1: none) and the attributes in it, in the order of their ids.
        int draco = -1;
        std::vector<std::string> dracoAttributes = {};
        int mode = -1; // -1: not written (triangles)
    };
    struct TNode
    {
        std::string name = {};
        int mesh = -1;
        int camera = -1;
        std::vector<int> children = {};
        // Empty: not written.
        std::vector<double> translation = {}, rotation = {}, scale = {}, matrix = {};
    };

    CGltfBuilder();

    // Floats of 1 to 4 components (scalars and 3-vectors get their bounds);
    // returns the accessor's index.
    int AddFloats(const std::vector<float>& values, int components);
    // Indices as unsigned 8-, 16- or 32-bit values (bytes 1, 2 or 4).
    int AddIndices(const std::vector<std::uint32_t>& indices, int bytes = 4);
    // A Draco-compressed triangle list: positions, normals and texture
    // coordinates (3, 3 and 2 floats a vertex; normals and coordinates may be
    // empty) and its corners, in a buffer view; its accessors hold no data
    // of their own. The file then uses and requires the extension. A
    // primitive without positions when it cannot be encoded.
    TPrimitive AddDracoPrimitive(const std::vector<float>& positions,
                                 const std::vector<float>& normals, const std::vector<float>& uvs,
                                 const std::vector<std::uint32_t>& indices);
    // A material whose base colour is the image at uri; returns its index.
    int AddTexturedMaterial(const std::string& imageUri);
    struct TMaterial
    {
        std::string imageUri = {};   // an image file beside the model, or
        std::string imageBytes = {}; // an encoded image stored in a buffer view, or none
        std::string mimeType = "image/png";
        std::vector<double> baseColorFactor = {}; // empty: not written
        std::string alphaMode = {};               // empty: not written
        double alphaCutoff = -1.0;                // negative: not written
        std::string name = {};                    // empty: not written
    };
    int AddMaterial(const TMaterial& material);
    int AddMesh(const std::string& name, const std::vector<TPrimitive>& primitives);
    int AddNode(const TNode& node);
    // An animation channel of a node's "translation", "rotation" or "scale"
    // with a sampler of its own: key times and per key the values (for
    // CUBICSPLINE in-tangent, value, out-tangent).
    struct TChannel
    {
        int node = -1;
        std::string path;
        std::string interpolation = {}; // empty: not written (LINEAR)
        std::vector<float> times = {};
        std::vector<float> values = {};
    };
    int AddAnimation(const std::vector<TChannel>& channels);
    // A perspective camera; zfar and aspectRatio 0: not written.
    int AddCamera(double yfov, double znear, double zfar = 0.0, double aspectRatio = 0.0);
    // The default scene's root nodes (no scene is written until set).
    void SetScene(const std::vector<int>& roots);

    // The document and the buffer's bytes, for tests that break them.
    nlohmann::json& Json() { return m_Json; }
    std::string& Bin() { return m_Bin; }
    const std::string& Bin() const { return m_Bin; }

    // The .gltf text with the buffer at bufferUri, or inside as a data: URI
    // when bufferUri is empty.
    std::string GltfText(const std::string& bufferUri) const;
    // The .glb bytes (with the buffers of Json() when it has them, so that
    // tests can name others).
    std::string Glb() const;

    // Writes path (.gltf) and, beside it, the buffer named bufferName; or
    // path (.glb) alone. False with the reason.
    bool WriteGltf(const std::filesystem::path& path, const std::string& bufferName,
                   std::string* error = nullptr) const;
    bool WriteGlb(const std::filesystem::path& path, std::string* error = nullptr) const;

private:
    int AddView(const void* data, std::size_t bytes, int target);

    nlohmann::json m_Json;
    std::string m_Bin;
};

// Standard base64 (for data: URIs).
std::string Base64(const std::string& bytes);

} // namespace Orka::Models
