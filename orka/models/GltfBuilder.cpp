/*
 * Assembles a glTF 2.0 model in memory and writes it as .gltf or .glb. The Add methods append raw
 * data to one buffer, m_Bin, and describe it in one JSON document, m_Json. Apart from
 * AddDracoPrimitive, which returns a filled primitive, they return the index of the new entry, and
 * the caller hands these indices to later calls: accessors and materials go into primitives,
 * meshes and cameras into nodes, nodes into animations and the scene. The output methods are const
 * and complete a copy of the document, so a builder can be written more than once and extended in
 * between.
 */
#include "orka/models/GltfBuilder.h"

#include "orka/models/DracoMesh.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

namespace Orka::Models
{
namespace
{

// The targets AddView records: the first for everything that goes through AddFloats, animation
// keys included, the second for indices.
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// Stream errors stick, so the one test after close covers opening, writing and the final flush.
// `error` may be null.
bool WriteBytes(const std::filesystem::path& path, const std::string& bytes, std::string* error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out && error)
        *error = "cannot write " + path.string();
    return bool(out);
}

// Copies the value in the machine's byte order. GLB fields are little-endian, so this relies on a
// little-endian processor.
void AppendU32(std::string& out, std::uint32_t value)
{
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
}

} // namespace

std::string Base64(const std::string& bytes)
{
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of 3 bytes becomes 4 digits: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        // The cast to an unsigned byte keeps values from 128 up from being sign-extended over the
        // rest of the chunk.
        std::uint32_t chunk = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            chunk |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            chunk |= std::uint8_t(bytes[i + 2]);
        out += kDigits[(chunk >> 18) & 63];
        out += kDigits[(chunk >> 12) & 63];
        // Missing bytes count as zero bits and their digits become '=': the single byte "M" (0x4D)
        // gives 19 and 16, so "TQ==".
        out += i + 1 < bytes.size() ? kDigits[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
    }
    return out;
}

CGltfBuilder::CGltfBuilder()
{
    m_Json["asset"] = {{"version", "2.0"}, {"generator", "pyre"}};
}

int CGltfBuilder::AddView(const void* data, std::size_t bytes, int target)
{
    // Every view starts on a 4-byte boundary.
    m_Bin.resize((m_Bin.size() + 3) / 4 * 4, '\0');
    // Taken after the padding: with 5 bytes in the buffer the view starts at 8. Its byteLength
    // leaves the padding out.
    const std::size_t offset = m_Bin.size();
    m_Bin.append(static_cast<const char*>(data), bytes);
    // The first use of a list adds a null, which push_back turns into an array. The other Add
    // methods rely on this too, and lists that are not used stay out of the file.
    nlohmann::json& views = m_Json["bufferViews"];
    nlohmann::json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}};
    if (target != 0) // 0: not a vertex or index buffer (an image)
        view["target"] = target;
    views.push_back(view);
    return int(views.size()) - 1;
}

// The values are interleaved, `components` to an element. components must be 1 to 4: it is a
// divisor here, and anything other than 1, 2 or 3 is labelled VEC4.
int CGltfBuilder::AddFloats(const std::vector<float>& values, int components)
{
    const int view = AddView(values.data(), values.size() * sizeof(float), kArrayBuffer);
    nlohmann::json accessor = {{"bufferView", view},
                               {"componentType", 5126},
                               {"count", values.size() / std::size_t(components)},
                               {"type", components == 1   ? "SCALAR"
                                        : components == 2 ? "VEC2"
                                        : components == 3 ? "VEC3"
                                                          : "VEC4"}};
    // glTF demands bounds for positions and for animation times, which have 3 and 1 components;
    // other data of these sizes gets them as well. Empty input is left out, as it would write the
    // starting limits below as bounds.
    if ((components == 1 || components == 3) && !values.empty())
    {
        const std::size_t n = std::size_t(components);
        std::vector<float> low(n, std::numeric_limits<float>::max());
        // lowest() and not min(), which is the smallest positive float and would be wrong for
        // values that are all negative.
        std::vector<float> high(n, std::numeric_limits<float>::lowest());
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            // Component by component: (1, 2, 3) and (0, 5, 1) give min (0, 2, 1) and max (1, 5,
            // 3).
            low[i % n] = std::min(low[i % n], values[i]);
            high[i % n] = std::max(high[i % n], values[i]);
        }
        accessor["min"] = low;
        accessor["max"] = high;
    }
    nlohmann::json& accessors = m_Json["accessors"];
    accessors.push_back(accessor);
    return int(accessors.size()) - 1;
}

// Stores the geometry compressed in one view and adds accessors that only state type and count.
// Normals and uvs may be empty. When the encoding fails, the primitive comes back as constructed
// and nothing has been added to the builder.
CGltfBuilder::TPrimitive CGltfBuilder::AddDracoPrimitive(const std::vector<float>& positions,
                                                         const std::vector<float>& normals,
                                                         const std::vector<float>& uvs,
                                                         const std::vector<std::uint32_t>& indices)
{
    TPrimitive p;
    std::vector<TDracoAttributeValues> attributes = {{3, positions, true}};
    if (!normals.empty())
        attributes.push_back({3, normals, false});
    if (!uvs.empty())
        attributes.push_back({2, uvs, false});
    const std::string compressed = EncodeDracoMesh(indices, attributes);
    if (compressed.empty())
        return p;
    // Target 0, because the compressed bytes are neither vertex nor index data by themselves.
    p.draco = AddView(compressed.data(), compressed.size(), 0);
    nlohmann::json& accessors = m_Json["accessors"];
    const auto add = [&](int componentType, std::size_t count, const char* type)
    {
        accessors.push_back({{"componentType", componentType}, {"count", count}, {"type", type}});
        return int(accessors.size()) - 1;
    };
    const std::size_t n = positions.size() / 3;
    p.position = add(5126, n, "VEC3");
    // The names must be pushed in the order of `attributes` above, since AddMesh uses a name's
    // position as its Draco id. Without normals, TEXCOORD_0 has id 1.
    p.dracoAttributes.push_back("POSITION");
    if (!normals.empty())
    {
        p.normal = add(5126, n, "VEC3");
        p.dracoAttributes.push_back("NORMAL");
    }
    if (!uvs.empty())
    {
        p.texcoord = add(5126, n, "VEC2");
        p.dracoAttributes.push_back("TEXCOORD_0");
    }
    p.indices = add(5125, indices.size(), "SCALAR");
    // The extension is required as well as used, because the accessors have no uncompressed data
    // to fall back on. The search keeps a second compressed primitive from listing it again; on a
    // list not yet made it finds nothing.
    for (const char* list : {"extensionsUsed", "extensionsRequired"})
    {
        nlohmann::json& names = m_Json[list];
        if (std::find(names.begin(), names.end(), "KHR_draco_mesh_compression") == names.end())
            names.push_back("KHR_draco_mesh_compression");
    }
    return p;
}

// bytes is 1, 2 or 4, and the caller picks a width that holds the largest index: the low bytes are
// kept, so 300 in one byte would become 44.
int CGltfBuilder::AddIndices(const std::vector<std::uint32_t>& indices, int bytes)
{
    std::string packed;
    for (std::uint32_t index : indices)
    {
        char value[4];
        std::memcpy(value, &index, 4);
        packed.append(value, std::size_t(bytes));
    }
    const int view = AddView(packed.data(), packed.size(), kElementArrayBuffer);
    const int type = bytes == 1 ? 5121 : bytes == 2 ? 5123 : 5125;
    nlohmann::json& accessors = m_Json["accessors"];
    accessors.push_back({{"bufferView", view},
                         {"componentType", type},
                         {"count", indices.size()},
                         {"type", "SCALAR"}});
    return int(accessors.size()) - 1;
}

// A material points to a texture and the texture to an image, so one entry of each is added. Each
// call adds its own image, even for a URI used before.
int CGltfBuilder::AddTexturedMaterial(const std::string& imageUri)
{
    nlohmann::json& images = m_Json["images"];
    images.push_back({{"uri", imageUri}});
    nlohmann::json& textures = m_Json["textures"];
    textures.push_back({{"source", images.size() - 1}});
    nlohmann::json& materials = m_Json["materials"];
    materials.push_back(
        {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", textures.size() - 1}}}}}});
    return int(materials.size()) - 1;
}

// Only fields that are set are written, which leaves the rest to glTF's defaults. When both an
// image URI and image bytes are given, the URI is used.
int CGltfBuilder::AddMaterial(const TMaterial& m)
{
    // Made an object at once, so that a material without any of these fields writes {} and not
    // null.
    nlohmann::json pbr = nlohmann::json::object();
    if (!m.imageUri.empty() || !m.imageBytes.empty())
    {
        // AddView below may add a key to m_Json while this reference is held. That is fine because
        // the JSON object is a std::map, where insertions leave references valid.
        nlohmann::json& images = m_Json["images"];
        if (!m.imageUri.empty())
            images.push_back({{"uri", m.imageUri}});
        else
            images.push_back({{"bufferView", AddView(m.imageBytes.data(), m.imageBytes.size(), 0)},
                              {"mimeType", m.mimeType}});
        nlohmann::json& textures = m_Json["textures"];
        textures.push_back({{"source", images.size() - 1}});
        pbr["baseColorTexture"] = {{"index", textures.size() - 1}};
    }
    if (!m.baseColorFactor.empty())
        pbr["baseColorFactor"] = m.baseColorFactor;
    nlohmann::json material = {{"pbrMetallicRoughness", pbr}};
    if (!m.alphaMode.empty())
        material["alphaMode"] = m.alphaMode;
    // Zero is a usable cutoff, so a negative value stands for none.
    if (m.alphaCutoff >= 0.0)
        material["alphaCutoff"] = m.alphaCutoff;
    if (!m.name.empty())
        material["name"] = m.name;
    nlohmann::json& materials = m_Json["materials"];
    materials.push_back(material);
    return int(materials.size()) - 1;
}

// A negative index or mode in a primitive means it has none and is left out; a primitive without a
// mode is drawn as triangles.
int CGltfBuilder::AddMesh(const std::string& name, const std::vector<TPrimitive>& primitives)
{
    nlohmann::json mesh = {{"primitives", nlohmann::json::array()}};
    if (!name.empty())
        mesh["name"] = name;
    for (const TPrimitive& p : primitives)
    {
        nlohmann::json primitive = {{"attributes", nlohmann::json::object()}};
        if (p.position >= 0)
            primitive["attributes"]["POSITION"] = p.position;
        if (p.normal >= 0)
            primitive["attributes"]["NORMAL"] = p.normal;
        if (p.texcoord >= 0)
            primitive["attributes"]["TEXCOORD_0"] = p.texcoord;
        if (p.color >= 0)
            primitive["attributes"]["COLOR_0"] = p.color;
        if (p.draco >= 0)
        {
            // The extension maps each attribute name to its Draco id, which is the name's place in
            // dracoAttributes.
            nlohmann::json ids = nlohmann::json::object();
            for (std::size_t id = 0; id < p.dracoAttributes.size(); ++id)
                ids[p.dracoAttributes[id]] = id;
            primitive["extensions"]["KHR_draco_mesh_compression"] = {{"bufferView", p.draco},
                                                                     {"attributes", ids}};
        }
        if (p.indices >= 0)
            primitive["indices"] = p.indices;
        if (p.material >= 0)
            primitive["material"] = p.material;
        if (p.mode >= 0)
            primitive["mode"] = p.mode;
        mesh["primitives"].push_back(primitive);
    }
    nlohmann::json& meshes = m_Json["meshes"];
    meshes.push_back(mesh);
    return int(meshes.size()) - 1;
}

// Children are node indices, so they are normally added before their parent. glTF allows either a
// matrix or translation, rotation and scale on a node; what is set here is written as given, so
// the caller fills only one form.
int CGltfBuilder::AddNode(const TNode& node)
{
    nlohmann::json json = nlohmann::json::object();
    if (!node.name.empty())
        json["name"] = node.name;
    if (node.mesh >= 0)
        json["mesh"] = node.mesh;
    if (node.camera >= 0)
        json["camera"] = node.camera;
    if (!node.children.empty())
        json["children"] = node.children;
    if (!node.translation.empty())
        json["translation"] = node.translation;
    if (!node.rotation.empty())
        json["rotation"] = node.rotation;
    if (!node.scale.empty())
        json["scale"] = node.scale;
    if (!node.matrix.empty())
        json["matrix"] = node.matrix;
    nlohmann::json& nodes = m_Json["nodes"];
    nodes.push_back(json);
    return int(nodes.size()) - 1;
}

// Each channel gets a sampler and two accessors of its own, even when channels share the same
// times.
int CGltfBuilder::AddAnimation(const std::vector<TChannel>& channels)
{
    nlohmann::json animation = {{"channels", nlohmann::json::array()},
                                {"samplers", nlohmann::json::array()}};
    for (const TChannel& c : channels)
    {
        const int input = AddFloats(c.times, 1);
        // A rotation key is a quaternion of 4 floats; the other paths are taken as 3 floats a key,
        // as translation and scale have.
        const int output = AddFloats(c.values, c.path == "rotation" ? 4 : 3);
        nlohmann::json sampler = {{"input", input}, {"output", output}};
        if (!c.interpolation.empty())
            sampler["interpolation"] = c.interpolation;
        animation["samplers"].push_back(sampler);
        // Sampler indices count within this animation, not over the whole document.
        animation["channels"].push_back({{"sampler", animation["samplers"].size() - 1},
                                         {"target", {{"node", c.node}, {"path", c.path}}}});
    }
    nlohmann::json& animations = m_Json["animations"];
    animations.push_back(animation);
    return int(animations.size()) - 1;
}

// A zfar of 0 or less is left out, which in glTF means an infinite projection; without an aspect
// ratio the viewport's is used.
int CGltfBuilder::AddCamera(double yfov, double znear, double zfar, double aspectRatio)
{
    nlohmann::json perspective = {{"yfov", yfov}, {"znear", znear}};
    if (zfar > 0.0)
        perspective["zfar"] = zfar;
    if (aspectRatio > 0.0)
        perspective["aspectRatio"] = aspectRatio;
    nlohmann::json& cameras = m_Json["cameras"];
    cameras.push_back({{"type", "perspective"}, {"perspective", perspective}});
    return int(cameras.size()) - 1;
}

// Replaces the scene set before, so the document has one scene and it is the default.
void CGltfBuilder::SetScene(const std::vector<int>& roots)
{
    m_Json["scenes"] = nlohmann::json::array({{{"nodes", roots}}});
    m_Json["scene"] = 0;
}

// An empty bufferUri embeds the binary data as base64, which makes the text self-contained;
// otherwise the text only refers to the buffer.
std::string CGltfBuilder::GltfText(const std::string& bufferUri) const
{
    nlohmann::json json = m_Json;
    const std::string uri =
        bufferUri.empty() ? "data:application/octet-stream;base64," + Base64(m_Bin) : bufferUri;
    // Added to the copy at this point, as the buffer's size is not final while views can still be
    // added. byteLength counts the raw bytes, not their base64 digits.
    json["buffers"] = nlohmann::json::array({{{"byteLength", m_Bin.size()}, {"uri", uri}}});
    return json.dump(1) + "\n";
}

std::string CGltfBuilder::Glb() const
{
    nlohmann::json json = m_Json;
    // No uri here: that is how a GLB's first buffer refers to the binary chunk.
    if (!json.contains("buffers"))
        json["buffers"] = nlohmann::json::array({{{"byteLength", m_Bin.size()}}});
    std::string text = json.dump();
    // Chunk lengths must be multiples of 4. The text is padded with spaces, which JSON permits at
    // its end, and the binary data with zeros.
    text.resize((text.size() + 3) / 4 * 4, ' ');
    std::string bin = m_Bin;
    bin.resize((bin.size() + 3) / 4 * 4, '\0');
    std::string glb = "glTF";
    AppendU32(glb, 2);
    // The total counts the 12-byte header and 8 bytes ahead of each chunk: 100 bytes of text and
    // 40 of data give 12 + 8 + 100 + 8 + 40 = 168. It is computed after the padding, which it
    // includes.
    AppendU32(glb, std::uint32_t(12 + 8 + text.size() + (bin.empty() ? 0 : 8 + bin.size())));
    AppendU32(glb, std::uint32_t(text.size()));
    glb += "JSON";
    glb += text;
    if (!bin.empty())
    {
        AppendU32(glb, std::uint32_t(bin.size()));
        // Appended with its length, because the chunk type's fourth byte is a zero that would end
        // a C string.
        glb.append("BIN\0", 4);
        glb += bin;
    }
    return glb;
}

// bufferName serves as the file's name beside `path` and as the URI in the text, so it must not be
// empty and must be valid as both. The buffer is written first; if that fails, no text referring
// to it is written.
bool CGltfBuilder::WriteGltf(const std::filesystem::path& path, const std::string& bufferName,
                             std::string* error) const
{
    return WriteBytes(path.parent_path() / bufferName, m_Bin, error) &&
           WriteBytes(path, GltfText(bufferName), error);
}

bool CGltfBuilder::WriteGlb(const std::filesystem::path& path, std::string* error) const
{
    return WriteBytes(path, Glb(), error);
}

} // namespace Orka::Models
