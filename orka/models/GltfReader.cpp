/*
 * Turns the bytes of a .gltf or .glb file into objects, draws, nodes, a camera and animation
 * channels. ReadGltf finds the JSON and checks its nesting, rewrites it where tinygltf would copy
 * or refuse data, and lets tinygltf parse it with buffer files read through CModelFiles. One
 * CConverter per file then walks the scene, has View check accessor ranges before elements are
 * read, and keeps the totals and names that the objects share. The caller's model is filled only
 * after the whole conversion succeeded. ReadGltfImage separately fetches the bytes of an image
 * that the conversion recorded by index.
 */
#include "orka/models/GltfReader.h"

#include "orka/models/DracoMesh.h"
#include "orka/models/ModelPaths.h"
#include "orka/models/ParserMessage.h"
#include "orka/models/TinyGltf.h"
#include "orka/system/UsableCores.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace Orka::Models
{
namespace
{

// [SECTION] container and JSON checks made before tinygltf sees the bytes

// tinygltf reads "extras" and "extensions" recursively: deeper nesting than
// any real file has is refused before it can exhaust the stack.
constexpr int kMaxJsonDepth = 64;

// Counts open brackets outside strings in one pass, without recursion. Bracket kinds are not
// matched against each other, which is left to the parser. With a limit of 2, "[[1]]" passes, and
// "[[[" fails at its third bracket.
bool JsonDepthWithin(const char* text, std::size_t size, int limit)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < size; ++i)
    {
        const char c = text[i];
        if (inString)
        {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets in the rest of the string stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > limit)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

// Copies the bytes instead of dereferencing a cast pointer, because p need not be aligned: a JSON
// chunk of odd length puts the next chunk header at an odd offset. The caller must have checked
// that four bytes are there.
std::uint32_t ReadU32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The binary container: a 12-byte header, a JSON chunk, then an optional
// BIN chunk, every length inside what was read. (tinygltf's own check of the
// BIN chunk's length leaves its last eight bytes unchecked against the data;
// it is not given the container at all, see BinaryAsText.)
struct SGlb
{
    // The pointers refer to the caller's file bytes, which must outlive this struct. json stays
    // null for a text file, and ReadGltf tells the two kinds apart by that.
    const char* json = nullptr;
    std::size_t jsonSize = 0;
    const unsigned char* bin = nullptr; // the BIN chunk's data, if there is one
    std::size_t binSize = 0;
};

// Fills glb from the lengths in the container, and only after each has been checked against the
// one around it: the container against the bytes read, each chunk against the container. The
// caller has already matched the file's first four bytes. Bytes after the binary chunk are not
// looked at.
bool ParseGlbContainer(const char* data, std::size_t size, SGlb& glb, std::string& error)
{
    auto fail = [&](const char* why)
    {
        error = std::string("damaged glTF file: ") + why;
        return false;
    };
    // Twenty bytes are the 12-byte header and the 8-byte header of the JSON chunk, so the fixed
    // offsets 4 to 19 can be read below.
    if (size < 20)
        return fail("binary container shorter than its header");
    // The 32-bit lengths are widened to 64 bits, so that sums such as 20 + jsonLength cannot wrap
    // round and pass the comparisons.
    const std::uint64_t length = ReadU32(data + 8);
    if (ReadU32(data + 4) != 2)
        return fail("binary container of a version other than 2");
    if (length > size || length < 20)
        return fail("binary container longer than the file");
    const std::uint64_t jsonLength = ReadU32(data + 12);
    if (ReadU32(data + 16) != 0x4E4F534Au || jsonLength == 0 || 20 + jsonLength > length)
        return fail("binary container without a whole JSON chunk");
    const std::uint64_t binStart = 20 + jsonLength;
    // A container that ends with its JSON has no binary chunk, and glb.bin stays null. With 100
    // bytes of JSON binStart is 120: a length of 120 means no chunk, 124 is a header cut short,
    // and 128 leaves room for an empty chunk.
    if (binStart < length)
    {
        if (binStart + 8 > length)
            return fail("binary chunk header cut short");
        const std::uint64_t binLength = ReadU32(data + binStart);
        if (binStart + 8 + binLength > length)
            return fail("binary chunk longer than the file");
        if (ReadU32(data + binStart + 4) != 0x004E4942u)
            return fail("second chunk is not a binary chunk");
        glb.bin = reinterpret_cast<const unsigned char*>(data + binStart + 8);
        glb.binSize = std::size_t(binLength);
    }
    glb.json = data + 20;
    glb.jsonSize = std::size_t(jsonLength);
    return true;
}

// A binary file's JSON made into a text file's: the buffer that stands for
// the BIN chunk (the one without a "uri"; one at most) and the images
// stored in buffer views get tiny placeholder data: URIs. tinygltf then
// parses only the JSON, and the reader takes that buffer's bytes from the
// chunk where they lie, instead of tinygltf copying them (the import's
// largest cost). binBuffer receives the placeholder buffer's index (or -1)
// and binLength its length in the chunk.
bool BinaryAsText(const SGlb& glb, std::string& text, int& binBuffer, std::size_t& binLength,
                  std::string& error)
{
    // The last argument turns exceptions off: broken JSON gives a discarded value, which is tested
    // before the document is used.
    nlohmann::json document =
        nlohmann::json::parse(glb.json, glb.json + glb.jsonSize, nullptr, false);
    binBuffer = -1;
    if (document.is_discarded() || !document.is_object())
    {
        error = "damaged glTF file: the JSON chunk is not a JSON object";
        return false;
    }
    if (auto buffers = document.find("buffers"); buffers != document.end() && buffers->is_array())
        for (std::size_t i = 0; i < buffers->size(); ++i)
        {
            nlohmann::json& buffer = (*buffers)[i];
            if (!buffer.is_object())
                continue;
            // A buffer with a non-empty URI is an ordinary one that tinygltf loads by itself. An
            // empty string counts as no URI, and ImageBytes applies the same rule when it looks
            // for the binary chunk.
            const auto uri = buffer.find("uri");
            if (uri != buffer.end() && uri->is_string() &&
                !uri->get_ref<const std::string&>().empty())
                continue;
            if (binBuffer >= 0)
            {
                error = "damaged glTF file: more than one buffer stands for the binary chunk";
                return false;
            }
            const auto length = buffer.find("byteLength");
            // The buffer may be shorter than the chunk, which can carry padding, but not longer,
            // since the converter later takes binLength bytes straight from the chunk. A negative
            // or fractional length is not an unsigned number and is refused too.
            if (glb.bin == nullptr || length == buffer.end() || !length->is_number_unsigned() ||
                length->get<std::uint64_t>() > glb.binSize)
            {
                error = "damaged glTF file: buffer " + std::to_string(i) +
                        " is longer than the binary chunk";
                return false;
            }
            binBuffer = int(i);
            binLength = length->get<std::size_t>();
            // The four base64 characters decode to three bytes, so byteLength has to become 3 to
            // agree with them. ReadGltf puts the chunk's real address and length in place of these
            // bytes after parsing.
            buffer["uri"] = "data:application/octet-stream;base64,AAAA";
            buffer["byteLength"] = 3;
        }
    if (auto images = document.find("images"); images != document.end() && images->is_array())
        for (nlohmann::json& image : *images)
            if (image.is_object() && image.contains("bufferView"))
            {
                // The image keeps its place in the array, because its index is what the model
                // records. BaseColourImage takes an empty or data: URI as an image inside the
                // file, and ReadGltfImage later finds the real bytes in the unchanged JSON by that
                // index.
                image.erase("bufferView");
                image["uri"] = "data:image/png;base64,AAAA";
            }
    text = document.dump();
    return true;
}

// A file that tinygltf could not read may be a valid file of a version or
// with an extension this reader does not support: say so rather than call
// it damaged. Empty when the file is neither.
std::string UnsupportedFeature(const char* json, std::size_t size)
{
    // Parses the file's own JSON again, not the rewritten text. This runs only after a failure, so
    // a good file does not pay for it.
    const nlohmann::json document = nlohmann::json::parse(json, json + size, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return {};
    const auto asset = document.find("asset");
    // Without an "asset" the shape of "meshes" decides: version 1.0 keys its meshes by name in an
    // object, while 2.0 lists them in an array. With an "asset" the version string has to begin
    // with "1".
    const bool version1 =
        asset == document.end()
            ? document.contains("meshes") && document["meshes"].is_object()
            : asset->is_object() && asset->contains("version") && (*asset)["version"].is_string() &&
                  (*asset)["version"].get_ref<const std::string&>().rfind("1", 0) == 0;
    if (version1)
        return "glTF 1.0 is not supported (re-export as glTF 2.0)";
    return {};
}

// The extensions this reader draws correctly when a file requires them.
bool IsSupportedRequiredExtension(const std::string& name)
{
    // Only extensions a file requires are held against this list. One that is merely listed as
    // used does not stop the import.
    return name == "KHR_mesh_quantization" || name == "KHR_draco_mesh_compression";
}

// tinygltf refuses an index accessor without a buffer view, which is how a
// Draco-compressed primitive's indices are written (they are inside the
// compressed data, which the reader decodes): the JSON of a file with such
// primitives, without their "indices", in `out`. False when there are none
// (or the text is no JSON object, which tinygltf then reports).
bool DracoIndicesDropped(const char* json, std::size_t size, std::string& out)
{
    static constexpr std::string_view kName = "KHR_draco_mesh_compression";
    // A plain text search comes first, so that a file without the extension is not parsed a second
    // time. A hit proves nothing yet, as the name could stand in any string; the walk below
    // decides.
    if (std::string_view(json, size).find(kName) == std::string_view::npos)
        return false;
    nlohmann::json document = nlohmann::json::parse(json, json + size, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return false;
    bool dropped = false;
    if (auto meshes = document.find("meshes"); meshes != document.end() && meshes->is_array())
        for (nlohmann::json& mesh : *meshes)
        {
            // find is called only on an object; for anything else the end iterator stands in, and
            // the next test skips the mesh. Malformed parts are passed over here and left for
            // tinygltf to judge.
            const auto primitives = mesh.is_object() ? mesh.find("primitives") : mesh.end();
            if (!mesh.is_object() || primitives == mesh.end() || !primitives->is_array())
                continue;
            for (nlohmann::json& primitive : *primitives)
            {
                if (!primitive.is_object() || !primitive.contains("indices"))
                    continue;
                const auto extensions = primitive.find("extensions");
                if (extensions != primitive.end() && extensions->is_object() &&
                    extensions->contains(kName))
                    dropped = primitive.erase("indices") > 0 || dropped;
            }
        }
    if (dropped)
        out = document.dump();
    return dropped;
}

// [SECTION] tinygltf's file system: our rules

struct SFsContext
{
    // Shared by the callbacks below through tinygltf's user pointer, so it must live as long as
    // the loader may call them.
    CModelFiles& files;
    std::string error = {}; // the first reason a reference failed
    // tinygltf asks for "<uri>" (our base folder is empty) and then for
    // "./<uri>": the second gets the first's answer.
    std::string asked = {};
    // The answer to the question in asked, repeated for its "./" form.
    bool allowed = false;
};

// Allows a path when CModelFiles can resolve it. For a buffer "a.bin" the question "a.bin" is
// resolved and remembered, and "./a.bin" straight after it gets the same answer without a second
// look.
bool FsFileExists(const std::string& path, void* user)
{
    auto& context = *static_cast<SFsContext*>(user);
    if (!context.asked.empty() && path == "./" + context.asked)
        return context.allowed;
    context.asked = path;
    std::string resolved, reason;
    context.allowed = context.files.Resolve(path, resolved, reason);
    // Only the first reason is kept, since later ones would hide the reference that failed first.
    // ReadGltf prefers this text to tinygltf's own message.
    if (!context.allowed && context.error.empty())
        context.error = "buffer " + reason;
    return context.allowed;
}

std::string FsExpandFilePath(const std::string& path, void*)
{
    return path; // no "~" or variables: the path is used as the file names it
}

bool FsReadWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                     void* user)
{
    // Reads the file under ModelFileLimit and copies it into tinygltf's vector. A failure is
    // reported twice: in the context for our own message and in err for tinygltf.
    auto& context = *static_cast<SFsContext*>(user);
    std::string reason;
    const Orka::FileBytes bytes = context.files.Read("buffer", path, ModelFileLimit, reason);
    if (!bytes)
    {
        if (context.error.empty())
            context.error = reason;
        if (err)
            *err = reason;
        return false;
    }
    out->assign(bytes->begin(), bytes->end());
    return true;
}

bool FsWriteWholeFile(std::string* err, const std::string&, const std::vector<unsigned char>&,
                      void*)
{
    // The callback table has a place for writing, but reading a model has no use for it, so every
    // call is refused.
    if (err)
        *err = "writing is not allowed";
    return false;
}

// Images are only named here; the texture loader reads them under its limits.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*)
{
    // Reports success without decoding, so that neither a placeholder image nor a real one can
    // fail the parse.
    return true;
}

// [SECTION] transforms (glTF's column vectors, column-major storage)

using Mat4 = TMatrix4d;

constexpr Mat4 kIdentity = kIdentityTransform;

// The node's rest transform into out (its local matrix and, for a node
// given by translation, rotation and scale, those); false when malformed.
bool ReadNode(const tinygltf::Node& node, TModelNode& out)
{
    out.name = node.name;
    // Remembers which form the node uses. A node with a matrix is taken by it alone, and
    // translation, rotation and scale are then not looked at.
    out.matrix = !node.matrix.empty();
    if (out.matrix)
    {
        if (node.matrix.size() != 16)
            return false;
        std::copy(node.matrix.begin(), node.matrix.end(), out.local.begin());
    }
    else
    {
        // Each part may be missing, in which case the copy below moves nothing and the default in
        // out stays. A wrong size has to be refused before the copy, as the targets hold exactly
        // 3, 4 and 3 numbers.
        if ((!node.translation.empty() && node.translation.size() != 3) ||
            (!node.rotation.empty() && node.rotation.size() != 4) ||
            (!node.scale.empty() && node.scale.size() != 3))
            return false;
        std::copy(node.translation.begin(), node.translation.end(), out.translation);
        std::copy(node.rotation.begin(), node.rotation.end(), out.rotation);
        std::copy(node.scale.begin(), node.scale.end(), out.scale);
        out.local = ComposeTrs(out.translation, out.rotation, out.scale);
    }
    // Testing the composed matrix covers both forms at once, including finite parts whose products
    // overflow.
    for (double v : out.local)
        if (!std::isfinite(v))
            return false;
    return true;
}

// [SECTION] accessors, checked against the bytes actually held

struct SView
{
    // A window on elements that belong to someone else: element i starts at data + i * stride.
    // data is null for an accessor of no elements in a buffer view, and a stride of 0 reads the
    // same element each time.
    const unsigned char* data = nullptr;
    std::size_t stride = 0;
    std::size_t count = 0;
    int componentType = 0;
    bool normalized = false;
};

// The largest element an accessor here can have (a 4x4 matrix of floats), zero.
constexpr unsigned char kZeroElement[64] = {};

// The bytes of one buffer: tinygltf's copy, or the binary chunk in place.
struct SBytes
{
    // Does not own the bytes. tinygltf's model or the caller's file data must stay alive while a
    // converter uses them.
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// Converts one parsed file into one model. Its methods return false after setting the error, and
// the caller must then drop the half-filled model, as ReadGltf does by converting into a local
// one. It keeps references to what it is given, so all of that has to outlive it.
class CConverter
{
public:
    CConverter(const tinygltf::Model& gltf, std::vector<SBytes> buffers, CModelFiles& files,
               TModel& model, std::string& error)
        : m_Gltf(gltf), m_Buffers(std::move(buffers)), m_Files(files), m_Model(model),
          m_Error(error),
          m_Quantized(std::find(gltf.extensionsUsed.begin(), gltf.extensionsUsed.end(),
                                "KHR_mesh_quantization") != gltf.extensionsUsed.end())
    {
    }

    bool Run();

private:
    // Returns false so that a caller can report and leave in one statement. Failures that are not
    // damage, such as an unsupported feature, set m_Error themselves to avoid the prefix.
    bool Fail(const std::string& why)
    {
        m_Error = "damaged glTF file: " + why;
        return false;
    }

    // Each text is stored once, so a thousand skinned or morphed parts do not produce a thousand
    // equal lines.
    void Warn(const std::string& warning)
    {
        if (std::find(m_Model.warnings.begin(), m_Model.warnings.end(), warning) ==
            m_Model.warnings.end())
            m_Model.warnings.push_back(warning);
    }
    bool View(int index, int type, std::initializer_list<int> componentTypes, const char* what,
              SView& view);
    // A primitive of KHR_draco_mesh_compression: decodes its buffer view and
    // lets View give its accessors' decoded values (until ForgetDecoded).
    bool DecodeDraco(const tinygltf::Primitive& primitive, const std::string& where);
    bool Material(int material, TModelObject& object);
    bool AddPrimitive(int meshIndex, int primitiveIndex, const std::string& name,
                      const Mat4& world);
    bool ReadIndices(const tinygltf::Primitive& primitive, std::size_t vertexCount, bool triangles,
                     bool reverse, IndexList& indices);
    bool BaseColourImage(const tinygltf::Material& material, std::string& texture, int& embedded);
    bool AddMesh(int meshIndex, const std::string& nodeName, const Mat4& world);
    void MakeDraws();
    bool Camera(int cameraIndex, int node);
    bool Animations();
    bool Sampler(const tinygltf::AnimationSampler& sampler, const std::string& where,
                 std::size_t& keys, TAnimationChannel& out);

    const tinygltf::Model& m_Gltf;
    std::vector<SBytes> m_Buffers;
    CModelFiles& m_Files;
    TModel& m_Model;
    std::string& m_Error;
    CObjectNames m_Names;
    // For each object: which placed mesh it belongs to (an AddMesh call),
    // and that mesh's name as object names begin with it.
    std::vector<std::size_t> m_ObjectPlacement;
    // The decoded Draco primitive being added and its accessors' views.
    TDracoMesh m_Draco;
    // Keyed by accessor index, with views that point into m_Draco's arrays. They are valid for a
    // single primitive, so both are cleared together.
    std::map<int, SView> m_Decoded;
    SView m_DracoIndices;
    // Tells ReadIndices to use m_DracoIndices, because the primitive's own "indices" were removed
    // before parsing and look absent.
    bool m_Compressed = false;
    std::vector<std::string> m_PlacementBase;
    const bool m_Quantized;              // attributes may be integers (KHR_mesh_quantization)
    std::string m_NodeName;              // of the node whose mesh is being added
    // Stays -1 in a file without scenes, where meshes are added without a node.
    int m_NodeIndex = -1;                // and its index
    std::map<int, std::string> m_Images; // image index -> resolved path
    // Totals over the objects added so far. A mesh placed by two nodes is converted twice and
    // counts twice against the limits.
    std::uint64_t m_Vertices = 0;
    std::uint64_t m_Triangles = 0;
};

// The one way from an accessor index to readable memory. It checks element type, component type,
// count and byte range, so that callers can read view.count elements without further tests.
// Decoded Draco values take precedence over whatever the accessor says about buffers. what only
// names the accessor's role in messages.
bool CConverter::View(int index, int type, std::initializer_list<int> componentTypes,
                      const char* what, SView& view)
{
    const std::string name = std::string(what) + " accessor " + std::to_string(index);
    if (index < 0 || std::size_t(index) >= m_Gltf.accessors.size())
        return Fail(name + " does not exist");
    const tinygltf::Accessor& accessor = m_Gltf.accessors[std::size_t(index)];
    // Decoded values are floats whatever component type the accessor declares, so only the number
    // of components per element is compared here.
    if (const auto decoded = m_Decoded.find(index); decoded != m_Decoded.end())
    {
        if (accessor.type != type)
            return Fail(name + " has the wrong element type");
        view = decoded->second;
        return true;
    }
    if (accessor.sparse.isSparse)
    {
        m_Error = "glTF feature not supported: sparse accessors (" + name + ")";
        return false;
    }
    if (accessor.type != type)
        return Fail(name + " has the wrong element type");
    bool knownComponent = false;
    for (int allowed : componentTypes)
        knownComponent |= accessor.componentType == allowed;
    if (!knownComponent)
        return Fail(name + " has the wrong component type");
    const auto componentSize =
        std::uint64_t(tinygltf::GetComponentSizeInBytes(std::uint32_t(accessor.componentType)));
    const auto components = std::uint64_t(tinygltf::GetNumComponentsInType(std::uint32_t(type)));
    const std::uint64_t element = componentSize * components;
    const std::uint64_t count = accessor.count;
    // The bound comes before any arithmetic or allocation with count. It matters most for an
    // accessor without a buffer view, whose count no byte length could contradict.
    if (count > kMaxModelVertices * 3)
        return Fail(name + " has more elements than a model may hold");
    view.componentType = accessor.componentType;
    view.normalized = accessor.normalized;
    if (accessor.bufferView < 0)
    {
        // An accessor without a buffer view holds zeros: every element is
        // read from one zero element (a stride of 0), so a file that claims
        // many costs nothing.
        view.data = kZeroElement;
        view.stride = 0;
        view.count = std::size_t(count);
        return true;
    }
    if (std::size_t(accessor.bufferView) >= m_Gltf.bufferViews.size())
        return Fail(name + " has no buffer view");
    const tinygltf::BufferView& bufferView = m_Gltf.bufferViews[std::size_t(accessor.bufferView)];
    if (bufferView.buffer < 0 || std::size_t(bufferView.buffer) >= m_Buffers.size())
        return Fail("buffer view " + std::to_string(accessor.bufferView) + " names no buffer");
    const SBytes& bytes = m_Buffers[std::size_t(bufferView.buffer)];
    // The offset is compared first, so the subtraction cannot go below zero. Adding offset and
    // length instead could wrap round.
    if (bufferView.byteOffset > bytes.size ||
        bufferView.byteLength > bytes.size - bufferView.byteOffset)
        return Fail("buffer view " + std::to_string(accessor.bufferView) +
                    " reaches past the end of its buffer");

    // A stride of 0 in the file means tightly packed elements. A vector of three floats has 12
    // bytes, so the stride is then 12.
    const std::uint64_t stride = bufferView.byteStride != 0 ? bufferView.byteStride : element;
    if (stride < element)
        return Fail("buffer view " + std::to_string(accessor.bufferView) +
                    " has a stride shorter than the elements of " + name);
    if (count > 0)
    {
        // The last element needs only its own bytes, not a full stride. Three 12-byte elements at
        // a stride of 16 from offset 4 end at 4 + 2 * 16 + 12 = 48, so a view of 48 bytes is
        // enough. With no elements, count - 1 would wrap, hence the test around this.
        const std::uint64_t end =
            std::uint64_t(accessor.byteOffset) + (count - 1) * stride + element;
        // The offset is also tested by itself, because a huge one could wrap the sum and make end
        // look small.
        if (accessor.byteOffset > bufferView.byteLength || end > bufferView.byteLength)
            return Fail(name + " reaches past the end of buffer view " +
                        std::to_string(accessor.bufferView));
        view.data = bytes.data + bufferView.byteOffset + accessor.byteOffset;
    }
    view.stride = std::size_t(stride);
    view.count = std::size_t(count);
    return true;
}

float FloatAt(const unsigned char* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Component i of the element at p: a float, or an integer made a float as
// glTF defines it (normalised to 0..1 or -1..1 when the accessor says so;
// KHR_mesh_quantization stores attributes so).
float ComponentAt(const SView& view, const unsigned char* p, int i)
{
    // p must point at an element of a view that View has filled, whose component types are limited
    // by its caller. The 16-bit cases copy their bytes because a file's stride need not keep them
    // aligned.
    switch (view.componentType)
    {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    {
        const auto v = std::int8_t(p[i]);
        // The signed range has one more negative value than positive ones: -128 / 127 is about
        // -1.008, so it is raised to -1. The 16-bit case does the same for -32768.
        return view.normalized ? std::max(float(v) / 127.0f, -1.0f) : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return view.normalized ? float(p[i]) / 255.0f : float(p[i]);
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    {
        std::int16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        return view.normalized ? std::max(float(v) / 32767.0f, -1.0f) : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
    {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        return view.normalized ? float(v) / 65535.0f : float(v);
    }
    default:
        return FloatAt(p + 4 * i);
    }
}

// One component of a texture coordinate: float, or normalised integer (an
// unsigned one is normalised even where the accessor forgets to say so, as
// the core format allows only normalised integers there).
float TexCoordAt(const SView& view, const unsigned char* p, int i)
{
    if (view.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
        view.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)
    {
        // The flag is set on a copy, so the caller's view keeps what the accessor said.
        SView normalised = view;
        normalised.normalized = true;
        return ComponentAt(normalised, p, i);
    }
    return ComponentAt(view, p, i);
}

// Runs work(slice, begin, end) over [0, count) in up to four slices, each
// beginning at a multiple of `align`, on threads of their own when count is
// large: a large model's arrays are converted at the memory speed of several
// cores instead of one. Returns the number of slices (at least 1). A thread
// that cannot be started leaves its slice to the calling thread.
template <typename F> std::size_t InSlices(std::size_t count, std::size_t align, F&& work)
{
    // Below 262144 elements everything runs in the calling thread. From there on each slice has
    // roughly 131072 elements or more, enough to be worth starting a thread.
    constexpr std::size_t kSliceMin = 1 << 17;
    // A small array (most parts) asks for no core count.
    const std::size_t slices =
        count < 2 * kSliceMin
            ? 1
            : std::min<std::size_t>({4, std::size_t(Orka::UsableCores()), count / kSliceMin});
    if (slices <= 1)
    {
        work(std::size_t(0), std::size_t(0), count);
        return 1;
    }
    // Rounded up to a multiple of align, and the last slice takes what is left. For 524289 indices
    // in four slices aligned to 3, 131072 becomes 131073, and the last slice has 131070.
    const std::size_t step = (count / slices + align - 1) / align * align;
    std::vector<std::thread> threads;
    std::vector<std::size_t> inline_slices;
    for (std::size_t slice = 1; slice < slices; ++slice)
    {
        const std::size_t begin = std::min(count, slice * step);
        const std::size_t end = slice + 1 == slices ? count : std::min(count, begin + step);
        try
        {
            // The thread refers to work in the caller's frame, which is sound because all threads
            // are joined before returning. work must not throw, since an exception leaving a
            // thread's function ends the program, and slices must not write to shared elements.
            threads.emplace_back([&work, slice, begin, end] { work(slice, begin, end); });
        }
        catch (const std::system_error&)
        {
            // The slice is only noted here and done after slice 0, so the threads already started
            // run alongside it.
            inline_slices.push_back(slice);
        }
    }
    work(std::size_t(0), std::size_t(0), std::min(count, step));
    for (std::size_t slice : inline_slices)
    {
        const std::size_t begin = std::min(count, slice * step);
        work(slice, begin, slice + 1 == slices ? count : std::min(count, begin + step));
    }
    for (std::thread& thread : threads)
        thread.join();
    return slices;
}

// The view's indices, each checked against the vertex count; in whole
// triangles with the second and third corners swapped when `triangles` and
// `reverse`. False with the first index out of range. The copy runs without
// an early exit (so that it vectorises) and the largest index is checked
// after it.
template <typename T>
bool CopyIndices(const SView& view, std::size_t vertexCount, bool triangles, bool reverse,
                 IndexList& out, std::uint32_t& bad)
{
    // A partial last triangle is dropped here: 8 indices give 6. Strips and fans pass triangles as
    // false and keep all of theirs.
    const std::size_t count = triangles ? view.count - view.count % 3 : view.count;
    out.resize(count);
    std::uint32_t* o = out.data();
    const unsigned char* in = view.data;
    const std::size_t stride = view.stride;
    std::uint32_t largest = 0;
    auto at = [in, stride](std::size_t i)
    {
        T value;
        std::memcpy(&value, in + i * stride, sizeof value);
        return std::uint32_t(value);
    };
    // The fast path needs indices without gaps. A stride of 0, from an accessor without a buffer
    // view, or a wider one takes the general loops below.
    if (triangles && reverse && stride == sizeof(T))
    {
        // Packed indices (the usual case): a copy with the swap, in slices of
        // whole triangles, each with its own largest index.
        std::uint32_t sliceLargest[4] = {};
        const std::size_t slices =
            InSlices(count, 3,
                     [&](std::size_t slice, std::size_t begin, std::size_t end)
                     {
                         std::uint32_t top = 0;
                         for (std::size_t i = begin; i < end; i += 3)
                         {
                             // The whole triangle is read before it is written with its last two
                             // corners exchanged: 5, 6, 7 becomes 5, 7, 6. The first corner stays
                             // first.
                             T t[3];
                             std::memcpy(t, in + i * sizeof(T), sizeof t);
                             o[i] = t[0], o[i + 1] = t[2], o[i + 2] = t[1];
                             top = std::max(top, std::uint32_t(std::max({t[0], t[1], t[2]})));
                         }
                         sliceLargest[slice] = top;
                     });
        for (std::size_t slice = 0; slice < slices; ++slice)
            largest = std::max(largest, sliceLargest[slice]);
    }
    else if (triangles && reverse)
        for (std::size_t i = 0; i < count; i += 3)
        {
            const std::uint32_t a = at(i), b = at(i + 1), c = at(i + 2);
            o[i] = a, o[i + 1] = c, o[i + 2] = b;
            largest = std::max(largest, std::max(a, std::max(b, c)));
        }
    else
        for (std::size_t i = 0; i < count; ++i)
            largest = std::max(largest, o[i] = at(i));
    // One comparison stands for all indices. With no vertices any index fails, while an empty list
    // passes.
    if (count == 0 || largest < vertexCount)
        return true;
    // Only a failed check pays for this second pass, which reads the source again to find the
    // first offending index in file order. As largest came from these same indices, the loop finds
    // one.
    for (std::size_t i = 0; i < count; ++i)
        if (at(i) >= vertexCount)
            return bad = at(i), false;
    return false;
}

bool CConverter::ReadIndices(const tinygltf::Primitive& primitive, std::size_t vertexCount,
                             bool triangles, bool reverse, IndexList& indices)
{
    // Without indices the vertices are used in their stored order. Seven vertices read as reversed
    // triangles give 0 2 1 3 5 4, and the seventh is left out. A compressed primitive looks the
    // same from its index field, so m_Compressed is asked as well.
    if (primitive.indices < 0 && !m_Compressed)
    {
        const std::size_t count = triangles ? vertexCount - vertexCount % 3 : vertexCount;
        indices.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            indices[i] = std::uint32_t(i);
        if (triangles && reverse)
            for (std::size_t i = 0; i < count; i += 3)
                std::swap(indices[i + 1], indices[i + 2]);
        return true;
    }
    // For a compressed primitive this is already the finished view, and View is skipped. The
    // decoded indices still go through the range check in CopyIndices like any others.
    SView view = m_DracoIndices;
    if (!m_Compressed &&
        !View(primitive.indices, TINYGLTF_TYPE_SCALAR,
              {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
               TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
              "index", view))
        return false;
    std::uint32_t bad = 0;
    const bool ok =
        view.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE
            ? CopyIndices<std::uint8_t>(view, vertexCount, triangles, reverse, indices, bad)
        : view.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
            ? CopyIndices<std::uint16_t>(view, vertexCount, triangles, reverse, indices, bad)
            : CopyIndices<std::uint32_t>(view, vertexCount, triangles, reverse, indices, bad);
    if (!ok)
        return Fail("index " + std::to_string(bad) + " of accessor " +
                    std::to_string(primitive.indices) + " is past the vertex count " +
                    std::to_string(vertexCount));
    return true;
}

// Validates the extension's buffer view, decodes it into m_Draco and publishes views on the
// result: attributes through m_Decoded, corners through m_DracoIndices. AddPrimitive has to call
// it before its first View and clear the result afterwards. A mesh placed twice is decoded twice,
// as nothing is kept between primitives.
bool CConverter::DecodeDraco(const tinygltf::Primitive& primitive, const std::string& where)
{
    const tinygltf::Value& extension = primitive.extensions.at("KHR_draco_mesh_compression");
    const auto fail = [&](const std::string& why)
    { return Fail(where + " is compressed, but " + why); };
    if (!extension.IsObject() || !extension.Has("bufferView") ||
        !extension.Get("bufferView").IsInt() || !extension.Has("attributes") ||
        !extension.Get("attributes").IsObject())
        return fail("its compression is malformed");
    const int viewIndex = extension.Get("bufferView").GetNumberAsInt();
    if (viewIndex < 0 || std::size_t(viewIndex) >= m_Gltf.bufferViews.size())
        return fail("its buffer view does not exist");
    const tinygltf::BufferView& bufferView = m_Gltf.bufferViews[std::size_t(viewIndex)];
    if (bufferView.buffer < 0 || std::size_t(bufferView.buffer) >= m_Buffers.size())
        return fail("its buffer view names no buffer");
    const SBytes& bytes = m_Buffers[std::size_t(bufferView.buffer)];
    if (bufferView.byteOffset > bytes.size ||
        bufferView.byteLength > bytes.size - bufferView.byteOffset)
        return fail("its buffer view reaches past the end of its buffer");

    // The attributes read, each with the accessor that describes it.
    const tinygltf::Value& ids = extension.Get("attributes");
    std::vector<TDracoRequest> requests;
    std::vector<int> accessors;
    // Only attributes this reader uses are requested. One that the primitive has but the
    // compressed data does not list is skipped here and later read from its accessor in the
    // ordinary way.
    for (const char* key : {"POSITION", "NORMAL", "TEXCOORD_0", "COLOR_0"})
    {
        const auto it = primitive.attributes.find(key);
        if (it == primitive.attributes.end() || !ids.Has(key))
            continue;
        if (!ids.Get(key).IsInt() || ids.Get(key).GetNumberAsInt() < 0 || it->second < 0 ||
            std::size_t(it->second) >= m_Gltf.accessors.size())
            return fail(std::string("its ") + key + " attribute is malformed");
        const int type = m_Gltf.accessors[std::size_t(it->second)].type;
        const int components = type == TINYGLTF_TYPE_VEC2   ? 2
                               : type == TINYGLTF_TYPE_VEC3 ? 3
                               : type == TINYGLTF_TYPE_VEC4 ? 4
                                                            : 0;
        if (components == 0)
            return fail(std::string("its ") + key + " accessor has the wrong element type");
        // requests and accessors grow together, so entry i of both, and of m_Draco.values after
        // decoding, concerns the same attribute.
        requests.push_back({ids.Get(key).GetNumberAsInt(), components});
        accessors.push_back(it->second);
    }
    std::string why;
    // The decoder gets what is left of the model's limits, so it can refuse a small compressed
    // block that claims a huge mesh. The subtractions stay at or above zero because AddPrimitive
    // checks the totals before raising them.
    if (!DecodeDracoMesh(bytes.data + bufferView.byteOffset, bufferView.byteLength, requests,
                         kMaxModelVertices - m_Vertices, kMaxModelTriangles - m_Triangles, m_Draco,
                         why))
        return fail(why);
    for (std::size_t i = 0; i < requests.size(); ++i)
    {
        SView view;
        view.data = reinterpret_cast<const unsigned char*>(m_Draco.values[i].data());
        view.stride = std::size_t(requests[i].components) * sizeof(float);
        view.count = m_Draco.vertices;
        view.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        // The view points into m_Draco.values, so m_Draco must not be changed or assigned while
        // m_Decoded has entries.
        m_Decoded[accessors[i]] = view;
    }
    m_DracoIndices.data = reinterpret_cast<const unsigned char*>(m_Draco.indices.data());
    m_DracoIndices.stride = sizeof(std::uint32_t);
    m_DracoIndices.count = m_Draco.indices.size();
    m_DracoIndices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    // Set last, after decoding worked and both kinds of view are in place.
    m_Compressed = true;
    return true;
}

// Copies the material into the object and settles its base colour image. A primitive without a
// material succeeds and leaves the object's defaults, while an index outside the list is an error.
bool CConverter::Material(int material, TModelObject& object)
{
    if (material < 0)
        return true;
    if (std::size_t(material) >= m_Gltf.materials.size())
        return Fail("material " + std::to_string(material) + " does not exist");
    const tinygltf::Material& source = m_Gltf.materials[std::size_t(material)];
    TModelMaterial& out = object.material;
    out.index = material;
    out.name = source.name;
    const std::vector<double>& factor = source.pbrMetallicRoughness.baseColorFactor;
    // A factor that does not have four entries is ignored. Entries are clamped to 0..1, so 1.5
    // becomes 1, and one that is not finite counts as 1.
    if (factor.size() == 4)
        for (std::size_t i = 0; i < 4; ++i)
            out.baseColor[i] =
                std::isfinite(factor[i]) ? float(std::clamp(factor[i], 0.0, 1.0)) : 1.0f;
    // Other values, "OPAQUE" among them, keep the material's default mode.
    if (source.alphaMode == "MASK")
        out.alphaMode = EAlphaMode::Mask;
    else if (source.alphaMode == "BLEND")
        out.alphaMode = EAlphaMode::Blend;
    if (std::isfinite(source.alphaCutoff))
        out.alphaCutoff = float(std::clamp(source.alphaCutoff, 0.0, 1.0));
    return BaseColourImage(source, object.texture, object.image);
}

// Gives one of three results: no image (texture empty, embedded -1), an image inside the file
// (embedded is its index), or a file of its own (texture is the resolved path). Both outputs are
// reset first, so the early returns mean no image.
bool CConverter::BaseColourImage(const tinygltf::Material& material, std::string& texture,
                                 int& embedded)
{
    texture.clear();
    embedded = -1;
    const int textureIndex = material.pbrMetallicRoughness.baseColorTexture.index;
    if (textureIndex < 0)
        return true;
    if (std::size_t(textureIndex) >= m_Gltf.textures.size())
        return Fail("texture " + std::to_string(textureIndex) + " does not exist");
    const int image = m_Gltf.textures[std::size_t(textureIndex)].source;
    // A texture may name no source, and the material is then drawn without an image instead of
    // being refused.
    if (image < 0)
        return true;
    if (std::size_t(image) >= m_Gltf.images.size())
        return Fail("image " + std::to_string(image) + " does not exist");
    const std::string& uri = m_Gltf.images[std::size_t(image)].uri;
    // An image inside the file (a buffer view or a data: URI) is read from
    // the model file by its index.
    if (uri.empty() || IsDataUri(uri))
    {
        embedded = image;
        return true;
    }
    if (auto known = m_Images.find(image); known != m_Images.end())
    {
        texture = known->second;
        return true;
    }
    std::string reason;
    // The URI is decoded before it is resolved, because escapes such as %20 belong to the URI and
    // not to the file's name. The path is then remembered, so materials that share an image
    // resolve it once.
    if (!m_Files.Resolve(DecodeUri(uri), texture, reason))
    {
        m_Error = "image " + reason;
        return false;
    }
    m_Images[image] = texture;
    return true;
}

// Turns one primitive into one object: views on its attributes, limits, winding, triangle list,
// material, vertices, colours. Errors leave before the object is added and before the totals
// change. world is in glTF's space, and the mirror is applied after it.
bool CConverter::AddPrimitive(int meshIndex, int primitiveIndex, const std::string& name,
                              const Mat4& world)
{
    const tinygltf::Primitive& primitive =
        m_Gltf.meshes[std::size_t(meshIndex)].primitives[std::size_t(primitiveIndex)];
    const auto attribute = [&](const char* key)
    {
        const auto it = primitive.attributes.find(key);
        return it == primitive.attributes.end() ? -1 : it->second;
    };
    const std::string where =
        "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(primitiveIndex);
    const int positionIndex = attribute("POSITION");
    if (positionIndex < 0)
        return Fail(where + " has no positions");
    struct SForget
    {
        // Drops the decoded data on every way out. Left behind, it would be handed to a later
        // primitive that shares an accessor index, or leave m_Compressed set for one that is not
        // compressed.
        CConverter& converter;
        ~SForget()
        {
            converter.m_Decoded.clear();
            converter.m_Compressed = false;
            converter.m_Draco = TDracoMesh();
        }
    } forget{*this};
    if (primitive.extensions.count("KHR_draco_mesh_compression") != 0 &&
        !DecodeDraco(primitive, where))
        return false;
    SView positions, normals, texcoords;
    // Floats, and with KHR_mesh_quantization the integers it allows.
    const std::initializer_list<int> kFloat = {TINYGLTF_COMPONENT_TYPE_FLOAT};
    // These lists are named variables and not temporaries, since an initializer_list does not keep
    // its array alive when it is copied or passed on.
    const std::initializer_list<int> kAnyComponent = {
        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
        TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT,
        TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT};
    const std::initializer_list<int> kSignedComponent = {
        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT};
    const std::initializer_list<int> kTexCoord = {TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                  TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                                  TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT};
    if (!View(positionIndex, TINYGLTF_TYPE_VEC3, m_Quantized ? kAnyComponent : kFloat, "position",
              positions))
        return false;
    const std::size_t n = positions.count;
    const int normalIndex = attribute("NORMAL");
    const int texcoordIndex = attribute("TEXCOORD_0");
    if (normalIndex >= 0 && !View(normalIndex, TINYGLTF_TYPE_VEC3,
                                  m_Quantized ? kSignedComponent : kFloat, "normal", normals))
        return false;
    if (texcoordIndex >= 0 &&
        !View(texcoordIndex, TINYGLTF_TYPE_VEC2, m_Quantized ? kAnyComponent : kTexCoord,
              "texture coordinate", texcoords))
        return false;
    // Vertex colours: RGB or RGBA, floats or normalised unsigned integers.
    SView colors;
    const int colorIndex = attribute("COLOR_0");
    if (colorIndex >= 0)
    {
        const std::size_t at = std::size_t(colorIndex);
        // Three components are accepted where the accessor has them. In any other case four are
        // asked for, so that View reports a missing accessor or a wrong type.
        const int type =
            at < m_Gltf.accessors.size() && m_Gltf.accessors[at].type == TINYGLTF_TYPE_VEC3
                ? TINYGLTF_TYPE_VEC3
                : TINYGLTF_TYPE_VEC4;
        if (!View(colorIndex, type,
                  {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                   TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                  "colour", colors))
            return false;
        // Unsigned integers are read as 0..1 even if the accessor does not say so. Floats are
        // unaffected, as ComponentAt does not look at the flag for them.
        colors.normalized = true;
        if (colors.count != n)
            return Fail(where + " has attributes of different counts");
    }
    // The loops below run to n for every attribute, so a shorter one would be read past its end.
    if ((normalIndex >= 0 && normals.count != n) || (texcoordIndex >= 0 && texcoords.count != n))
        return Fail(where + " has attributes of different counts");
    if (m_Vertices + n > kMaxModelVertices)
        return Fail("more than " + std::to_string(kMaxModelVertices) + " vertices");

    // The mirror into left-handed space reverses every winding, and so does
    // a transform with a negative determinant; together they cancel.
    const Mat4& m = world;
    const double cof[9] = {
        m[5] * m[10] - m[6] * m[9], m[6] * m[8] - m[4] * m[10], m[4] * m[9] - m[5] * m[8],
        m[9] * m[2] - m[10] * m[1], m[10] * m[0] - m[8] * m[2], m[8] * m[1] - m[9] * m[0],
        m[1] * m[6] - m[2] * m[5],  m[2] * m[4] - m[0] * m[6],  m[0] * m[5] - m[1] * m[4]};
    const double det = m[0] * cof[0] + m[4] * cof[3] + m[8] * cof[6];
    // An ordinary transform has a positive determinant, so only the mirror acts and the corners
    // are swapped. A scale of (-1, 1, 1) gives -1: the two reversals cancel and the order stays. A
    // flat transform with determinant 0 is treated as positive.
    const bool reverse = det >= 0.0;

    // Triangle lists are read as they are (a partial last triangle is
    // dropped); strips and fans are made into lists.
    const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
    IndexList triangles;
    if (mode == TINYGLTF_MODE_TRIANGLES)
    {
        if (!ReadIndices(primitive, n, true, reverse, triangles))
            return false;
    }
    else
    {
        IndexList corners;
        if (!ReadIndices(primitive, n, false, false, corners))
            return false;
        // Each corner from the third on completes a triangle, so 5 corners give 3, and fewer than
        // 3 give none. Starting at 2 avoids computing size() - 2, which would wrap for a short
        // list.
        for (std::size_t i = 2; i < corners.size(); ++i)
        {
            // Every second triangle of a strip has the opposite winding, and reverse flips them
            // all. Corners 0 1 2 3 give 0 1 2 and 1 3 2 as stored, but 0 2 1 and 1 2 3 when
            // reversed. A fan has no alternation and starts each triangle at corner 0.
            const bool odd = (mode == TINYGLTF_MODE_TRIANGLE_STRIP && i % 2 == 1) != reverse;
            const std::uint32_t a =
                mode == TINYGLTF_MODE_TRIANGLE_FAN ? corners[0] : corners[i - 2];
            triangles.insert(triangles.end(), {a, odd ? corners[i] : corners[i - 1],
                                               odd ? corners[i - 1] : corners[i]});
        }
    }
    if (m_Triangles + triangles.size() / 3 > kMaxModelTriangles)
        return Fail("more than " + std::to_string(kMaxModelTriangles) + " triangles");

    TModelObject object;
    object.name = name;
    object.node = m_NodeName;
    object.nodeIndex = m_NodeIndex;
    if (!Material(primitive.material, object))
        return false;

    // Positions by the world matrix, normals by its inverse transpose (the
    // cofactor matrix, renormalised), then z mirrored into the engine's
    // left-handed space.
    const bool identity = world == kIdentity;
    object.vertices.resize(n);
    TModelVertex* out = object.vertices.data();
    const unsigned char* pp = positions.data;
    const unsigned char* np = normals.data;
    const unsigned char* tp = texcoords.data;
    // The usual case in one straight pass: placed as stored, with normals
    // and float texture coordinates.
    const bool plain = identity && np && tp &&
                       positions.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT &&
                       normals.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT &&
                       texcoords.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
    // Each call writes only out[begin] to out[end - 1] and otherwise just reads, which is what
    // lets InSlices run several at once. Of the two loops one does nothing, depending on plain.
    const auto convert = [&](std::size_t, std::size_t begin, std::size_t end)
    {
        for (std::size_t i = begin; plain && i < end; ++i)
        {
            TModelVertex& v = out[i];
            // The copies take three, three and two floats. Strides are honoured, so interleaved
            // attributes come through this path as well.
            std::memcpy(v.position, pp + i * positions.stride, 12);
            std::memcpy(v.normal, np + i * normals.stride, 12);
            std::memcpy(v.uv, tp + i * texcoords.stride, 8);
            v.position[2] = -v.position[2];
            v.normal[2] = -v.normal[2];
        }
        for (std::size_t i = begin; !plain && i < end; ++i)
        {
            TModelVertex& v = out[i];
            const unsigned char* pv = positions.data + i * positions.stride;
            const unsigned char* nv = normals.data ? normals.data + i * normals.stride : nullptr;
            const unsigned char* tv =
                texcoords.data ? texcoords.data + i * texcoords.stride : nullptr;
            float p[3] = {ComponentAt(positions, pv, 0), ComponentAt(positions, pv, 1),
                          ComponentAt(positions, pv, 2)};
            float nn[3] = {0.0f, 0.0f, 0.0f};
            if (nv)
            {
                nn[0] = ComponentAt(normals, nv, 0), nn[1] = ComponentAt(normals, nv, 1),
                nn[2] = ComponentAt(normals, nv, 2);
            }
            if (!identity)
            {
                // The result is collected in q because each row needs all three original
                // components; writing into p directly would use the new x while computing y.
                float q[3];
                for (int r = 0; r < 3; ++r)
                    q[r] = float(m[std::size_t(r)] * p[0] + m[std::size_t(4 + r)] * p[1] +
                                 m[std::size_t(8 + r)] * p[2] + m[std::size_t(12 + r)]);
                std::memcpy(p, q, sizeof p);
                if (nv)
                {
                    double t[3], length = 0.0;
                    for (int r = 0; r < 3; ++r)
                    {
                        t[r] = cof[r * 3] * nn[0] + cof[r * 3 + 1] * nn[1] + cof[r * 3 + 2] * nn[2];
                        length += t[r] * t[r];
                    }
                    length = std::sqrt(length);
                    for (int r = 0; r < 3; ++r)
                        nn[r] = length > 0.0 ? float(t[r] / length) : 0.0f;
                }
            }
            // The mirror comes last, after the world transform, so that transform can stay in
            // glTF's convention. Node matrices and animation values are stored without it.
            v.position[0] = p[0], v.position[1] = p[1], v.position[2] = -p[2];
            v.normal[0] = nn[0], v.normal[1] = nn[1], v.normal[2] = -nn[2];
            if (tv)
            {
                v.uv[0] = TexCoordAt(texcoords, tv, 0);
                v.uv[1] = TexCoordAt(texcoords, tv, 1);
            }
            else
                v.uv[0] = v.uv[1] = 0.0f;
        }
    };
    InSlices(n, 1, convert);
    if (colorIndex >= 0)
    {
        const bool rgba = m_Gltf.accessors[std::size_t(colorIndex)].type == TINYGLTF_TYPE_VEC4;
        // Rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128. A value that is not finite is
        // turned into 0 first, since converting it to an integer would be undefined.
        const auto byte = [](float f) {
            return std::uint32_t(std::clamp(std::isfinite(f) ? f : 0.0f, 0.0f, 1.0f) * 255.0f +
                                 0.5f);
        };
        object.colors.resize(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            const unsigned char* c = colors.data + i * colors.stride;
            const std::uint32_t a = rgba ? byte(ComponentAt(colors, c, 3)) : 255;
            // Alpha goes in the top byte, then red, green and blue. Opaque red is 0xFFFF0000, and
            // colours without alpha get 255.
            object.colors[i] = a << 24 | byte(ComponentAt(colors, c, 0)) << 16 |
                               byte(ComponentAt(colors, c, 1)) << 8 |
                               byte(ComponentAt(colors, c, 2));
        }
    }
    // The indices must be in the object before ComputeNormals, which is given nothing else to find
    // the triangles by. It runs on mirrored positions and matching winding, so the normals need no
    // mirroring afterwards.
    object.indices = std::move(triangles);
    if (normalIndex < 0)
        ComputeNormals(object, std::vector<bool>(n, true));

    // The totals rise only once the object is complete. The triangle count is taken from the
    // object because the local list has been moved from.
    m_Vertices += n;
    m_Triangles += object.indices.size() / 3;
    m_Model.objects.push_back(std::move(object));
    return true;
}

// Adds one placement of a mesh: an object for each primitive made of triangles, all under one base
// name. The base comes from the node, else from the mesh, with "mesh" and the index as the
// fallback.
bool CConverter::AddMesh(int meshIndex, const std::string& nodeName, const Mat4& world)
{
    if (meshIndex < 0 || std::size_t(meshIndex) >= m_Gltf.meshes.size())
        return Fail("mesh " + std::to_string(meshIndex) + " does not exist");
    const tinygltf::Mesh& mesh = m_Gltf.meshes[std::size_t(meshIndex)];
    auto isTriangles = [](const tinygltf::Primitive& p)
    {
        return p.mode < 0 || p.mode == TINYGLTF_MODE_TRIANGLES ||
               p.mode == TINYGLTF_MODE_TRIANGLE_STRIP || p.mode == TINYGLTF_MODE_TRIANGLE_FAN;
    };
    std::size_t triangleParts = 0;
    for (const auto& primitive : mesh.primitives)
    {
        triangleParts += isTriangles(primitive) ? 1 : 0;
        if (!isTriangles(primitive))
            Warn("point and line primitives are skipped");
        if (!primitive.targets.empty())
            Warn("morph targets are ignored");
    }
    m_NodeName = nodeName;
    const std::string base = CleanObjectName(nodeName.empty() ? mesh.name : nodeName,
                                             "mesh" + std::to_string(meshIndex));
    m_PlacementBase.push_back(base);
    for (std::size_t p = 0; p < mesh.primitives.size(); ++p)
    {
        if (!isTriangles(mesh.primitives[p]))
            continue;
        // The suffix is the primitive's position in the file, so skipped ones leave gaps: with
        // points at 0 and triangles at 1 and 2 the names end in _1 and _2. Take may still change a
        // name that is in use.
        const std::string name =
            m_Names.Take(triangleParts > 1 ? base + "_" + std::to_string(p) : base);
        if (!AddPrimitive(meshIndex, int(p), name, world))
            return false;
        // Gives the object just added the index of this placement, keeping the list as long as the
        // objects. MakeDraws relies on that one-to-one match.
        m_ObjectPlacement.resize(m_Model.objects.size(), m_PlacementBase.size() - 1);
    }
    return true;
}

// Groups the finished objects into draws and names them. It needs the complete object list, since
// both the grouping and the names depend on how many materials each placement has.
void CConverter::MakeDraws()
{
    // Every object name is taken before a draw is named, so that no draw
    // takes the name of an object.
    CObjectNames names;
    for (const TModelObject& object : m_Model.objects)
        names.Take(object.name);
    const std::vector<TModelObject>& objects = m_Model.objects;
    // One draw per placement and material, in the order of their first
    // objects; a placement of several materials names its draws by them.
    std::map<std::pair<std::size_t, int>, std::size_t> drawOf;
    std::vector<std::size_t> firstObject;
    std::vector<std::size_t> materialsOfPlacement(m_PlacementBase.size(), 0);
    const std::size_t before = m_Model.draws.size();
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        const std::size_t placement = m_ObjectPlacement[i];
        // The value offered is the index the new draw will get, so it has to be taken before
        // emplace_back. For a known pair it is ignored and the stored index comes back.
        const auto [at, isNew] = drawOf.try_emplace({placement, objects[i].material.index},
                                                    m_Model.draws.size() - before);
        if (isNew)
        {
            m_Model.draws.emplace_back();
            firstObject.push_back(i);
            ++materialsOfPlacement[placement];
        }
        // Draws hold indices into the model's objects, so the objects must not be reordered after
        // this.
        m_Model.draws[before + at->second].objects.push_back(i);
    }
    for (std::size_t d = 0; d < firstObject.size(); ++d)
    {
        TModelDraw& draw = m_Model.draws[before + d];
        const TModelObject& object = objects[firstObject[d]];
        const std::size_t placement = m_ObjectPlacement[firstObject[d]];
        const TModelMaterial& material = object.material;
        const std::string& base = m_PlacementBase[placement];
        // A placement "chair" with one material gives the draw "chair". With two it gives, for
        // example, "chair_wood" and, for an unnamed material 3, "chair_material3".
        const std::string wanted =
            materialsOfPlacement[placement] < 2 ? base
            : !material.name.empty() ? base + "_" + CleanObjectName(material.name, "material")
            : material.index >= 0    ? base + "_material" + std::to_string(material.index)
                                     : base + "_default material";
        // A draw of one object that already has the name keeps it.
        draw.name = draw.objects.size() == 1 && object.name == wanted ? wanted : names.Take(wanted);
    }
}

// Walks the scene and converts what it meets, then makes the draws and reads the animations.
// Animations come last because their channels are checked against the node list made here.
bool CConverter::Run()
{
    if (!m_Gltf.skins.empty())
        Warn("skins are ignored (the meshes are drawn in their rest pose)");
    TModelAnimation& animation = m_Model.animation;
    // One entry for every node of the file, so node indices stay valid as they are. A node the
    // scene does not reach keeps the identity and its default values.
    animation.nodes.resize(m_Gltf.nodes.size());
    for (TModelNode& node : animation.nodes)
        node.local = kIdentity;
    // Without scenes nothing says where the meshes go, so each is added once, untransformed and
    // without a node.
    if (m_Gltf.scenes.empty())
    {
        for (std::size_t i = 0; i < m_Gltf.meshes.size(); ++i)
            if (!AddMesh(int(i), {}, kIdentity))
                return false;
    }
    else
    {
        // A default scene that is missing or out of range falls back to the first one.
        const std::size_t scene =
            m_Gltf.defaultScene >= 0 && std::size_t(m_Gltf.defaultScene) < m_Gltf.scenes.size()
                ? std::size_t(m_Gltf.defaultScene)
                : 0;
        // Depth first in file order, without recursion; a node reached a
        // second time (a cycle or a shared child) is refused.
        struct SVisit
        {
            int node;
            int parent;
            Mat4 world; // the parent's
        };
        std::vector<char> visited(m_Gltf.nodes.size(), 0);
        std::vector<SVisit> stack;
        const std::vector<int>& roots = m_Gltf.scenes[scene].nodes;
        // Pushed in reverse, so that the first root is popped first. The children below are pushed
        // the same way, which keeps objects and their names in file order.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            stack.push_back({*it, -1, kIdentity});
        while (!stack.empty())
        {
            // A copy and not a reference, because pop_back destroys the entry while its values are
            // still needed.
            const SVisit visit = stack.back();
            const int index = visit.node;
            stack.pop_back();
            if (index < 0 || std::size_t(index) >= m_Gltf.nodes.size())
                return Fail("node " + std::to_string(index) + " does not exist");
            if (visited[std::size_t(index)])
                return Fail("node " + std::to_string(index) + " is reached twice");
            // Marked before its children are pushed, so a node listing itself or an ancestor is
            // caught when it is popped again. Each node is therefore handled once, and the loop
            // ends.
            visited[std::size_t(index)] = 1;
            const tinygltf::Node& node = m_Gltf.nodes[std::size_t(index)];
            TModelNode& out = animation.nodes[std::size_t(index)];
            if (!ReadNode(node, out))
                return Fail("node " + std::to_string(index) + " has a malformed transform");
            out.parent = visit.parent;
            // The parent's matrix is on the left, so a point is moved by the node's own transform
            // first and by its ancestors' after that.
            const Mat4 world = MultiplyTransforms(visit.world, out.local);
            m_NodeIndex = index;
            if (node.mesh >= 0 && !AddMesh(node.mesh, node.name, world))
                return false;
            if (node.camera >= 0 && !Camera(node.camera, index))
                return false;
            for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
                stack.push_back({*child, index, world});
        }
    }
    if (m_Model.objects.empty())
        return Fail("no triangle meshes");
    MakeDraws();
    return Animations();
}

// Fills in the model's single camera. The first perspective camera met in the walk wins; an
// orthographic one is passed over with a warning and does not use up the place.
bool CConverter::Camera(int cameraIndex, int node)
{
    if (std::size_t(cameraIndex) >= m_Gltf.cameras.size())
        return Fail("camera " + std::to_string(cameraIndex) + " does not exist");
    TModelCamera& camera = m_Model.animation.camera;
    if (camera.node >= 0)
    {
        Warn("only the first camera is imported");
        return true;
    }
    const tinygltf::Camera& source = m_Gltf.cameras[std::size_t(cameraIndex)];
    if (source.type != "perspective")
    {
        Warn("orthographic cameras are not imported");
        return true;
    }
    const tinygltf::PerspectiveCamera& p = source.perspective;
    auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    // For zfar and aspectRatio a 0 means that the file gave none, so it is accepted and stored as
    // 0. Any other value must be finite and positive, and zfar must lie beyond znear.
    if (!positive(p.yfov) || p.yfov >= 3.14 || !positive(p.znear) ||
        (p.aspectRatio != 0.0 && !positive(p.aspectRatio)) ||
        (p.zfar != 0.0 && !(positive(p.zfar) && p.zfar > p.znear)))
        return Fail("camera " + std::to_string(cameraIndex) + " has a malformed projection");
    camera.node = node;
    camera.name = source.name;
    camera.yfov = p.yfov;
    camera.aspectRatio = p.aspectRatio;
    camera.znear = p.znear;
    camera.zfar = p.zfar;
    return true;
}

// Puts the channels of all the file's animations into one list, keeping at most one channel for
// each node and property. Targets this reader does not handle are skipped, while references to
// missing nodes or samplers fail the import.
bool CConverter::Animations()
{
    TModelAnimation& animation = m_Model.animation;
    // Counts keys over all animations, so the limit holds for the file and not for each channel.
    std::size_t keys = 0;
    // The first channel of a node's property plays; later ones are left out.
    std::set<std::pair<int, int>> animated;
    for (std::size_t a = 0; a < m_Gltf.animations.size(); ++a)
    {
        const tinygltf::Animation& source = m_Gltf.animations[a];
        for (std::size_t c = 0; c < source.channels.size(); ++c)
        {
            const tinygltf::AnimationChannel& channel = source.channels[c];
            const std::string where =
                "animation " + std::to_string(a) + " channel " + std::to_string(c);
            TAnimationChannel out;
            if (channel.target_path == "translation")
                out.property = EAnimatedProperty::Translation;
            else if (channel.target_path == "rotation")
                out.property = EAnimatedProperty::Rotation;
            else if (channel.target_path == "scale")
                out.property = EAnimatedProperty::Scale;
            else
            {
                Warn(channel.target_path == "weights"
                         ? "morph targets are ignored"
                         : "animations of " + QuoteReference(channel.target_path) + " are ignored");
                continue;
            }
            if (channel.target_node < 0)
                continue; // a target of an extension this reader does not know
            if (std::size_t(channel.target_node) >= animation.nodes.size())
                return Fail(where + " animates node " + std::to_string(channel.target_node) +
                            ", which does not exist");
            if (channel.sampler < 0 || std::size_t(channel.sampler) >= source.samplers.size())
                return Fail(where + " names sampler " + std::to_string(channel.sampler) +
                            ", which does not exist");
            const tinygltf::AnimationSampler& sampler =
                source.samplers[std::size_t(channel.sampler)];
            if (sampler.interpolation == "STEP")
                out.interpolation = EInterpolation::Step;
            else if (sampler.interpolation == "CUBICSPLINE")
                out.interpolation = EInterpolation::CubicSpline;
            else if (sampler.interpolation == "LINEAR")
                out.interpolation = EInterpolation::Linear;
            else
                return Fail(where + " has the unknown interpolation " +
                            QuoteReference(sampler.interpolation));
            out.node = channel.target_node;
            // Asks the file's node and not the converted one, because ReadNode has not run for
            // nodes outside the scene.
            if (m_Gltf.nodes[std::size_t(out.node)].matrix.size() == 16)
            {
                Warn("animations of nodes given by a matrix are ignored");
                continue;
            }
            // emplace both tests and records. It comes after the skips above, so an ignored
            // channel does not block a later one for the same property.
            if (!animated.emplace(out.node, int(out.property)).second)
            {
                Warn("a node's property animated a second time keeps its first animation");
                continue;
            }
            if (!Sampler(sampler, where, keys, out))
                return false;
            animation.channels.push_back(std::move(out));
        }
    }
    return true;
}

// Reads one channel's key times and values into out, whose property and interpolation must be set
// already: they decide the element type and how many values belong to a key.
bool CConverter::Sampler(const tinygltf::AnimationSampler& sampler, const std::string& where,
                         std::size_t& keys, TAnimationChannel& out)
{
    SView input, output;
    if (!View(sampler.input, TINYGLTF_TYPE_SCALAR, {TINYGLTF_COMPONENT_TYPE_FLOAT},
              "animation time", input))
        return false;
    if (input.count == 0)
        return Fail(where + " has no keys");
    // keys stays at or below the limit because of this test, so the subtraction cannot wrap. It
    // stands before the arrays are allocated.
    if (input.count > kMaxAnimationKeys - keys)
        return Fail("the animations hold more than " + std::to_string(kMaxAnimationKeys) + " keys");
    keys += input.count;
    const bool rotation = out.property == EAnimatedProperty::Rotation;
    // Rotations may also be stored as normalised integers.
    const std::initializer_list<int> kFloat = {TINYGLTF_COMPONENT_TYPE_FLOAT};
    const std::initializer_list<int> kRotation = {
        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
        TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT,
        TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT};
    if (!View(sampler.output, rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3,
              rotation ? kRotation : kFloat, "animation value", output))
        return false;
    // A cubic spline stores an in-tangent, a value and an out-tangent for each key, so 4 keys need
    // 12 elements; the other kinds need 4.
    const std::size_t perKey = out.interpolation == EInterpolation::CubicSpline ? 3 : 1;
    if (output.count != input.count * perKey)
        return Fail(where + " has " + std::to_string(output.count) + " values for " +
                    std::to_string(input.count) + " keys");
    out.times.resize(input.count);
    for (std::size_t i = 0; i < input.count; ++i)
    {
        const double t = FloatAt(input.data + i * input.stride);
        if (!std::isfinite(t) || (i > 0 && t < out.times[i - 1]))
            return Fail(where + " has key times that are not finite and increasing");
        out.times[i] = t;
    }
    // Integer rotations are read as normalised even where the accessor does not say so: a 16-bit
    // 16384 becomes about 0.5 and not 16384.
    output.normalized = output.normalized || output.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT;
    const int components = rotation ? 4 : 3;
    // The components of an element lie side by side. For a cubic rotation with 2 keys that is 2 *
    // 3 * 4 = 24 numbers, and the value of the second key starts at (1 * 3 + 1) * 4 = 16.
    out.values.resize(output.count * std::size_t(components));
    for (std::size_t i = 0; i < output.count; ++i)
        for (int k = 0; k < components; ++k)
        {
            const double v = ComponentAt(output, output.data + i * output.stride, k);
            if (!std::isfinite(v))
                return Fail(where + " has values that are not finite");
            out.values[i * std::size_t(components) + std::size_t(k)] = v;
        }
    return true;
}

// The JSON of a .gltf (all of it) or a .glb (its JSON chunk, with the
// container in glb), checked for depth; false with the reason.
bool FindJson(const char* data, std::size_t size, SGlb& glb, const char*& json,
              std::size_t& jsonSize, std::string& error)
{
    // The file's first four bytes decide, not its name. The size is tested first, so that a
    // shorter file is not read past its end.
    const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    if (binary && !ParseGlbContainer(data, size, glb, error))
        return false;
    json = binary ? glb.json : data;
    jsonSize = binary ? glb.jsonSize : size;
    // This has to come before any parser sees the text. Both ways into the reader pass through
    // here.
    if (!JsonDepthWithin(json, jsonSize, kMaxJsonDepth))
    {
        error =
            "damaged glTF file: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    return true;
}

// [SECTION] images stored inside the file

// A non-negative integer member of object, or def when it is absent; false
// when it is there but is no such integer.
bool IndexMember(const nlohmann::json& object, const char* key, std::uint64_t def,
                 std::uint64_t& out)
{
    const auto it = object.find(key);
    // The comma expression stores the default and returns true. Callers that need the member pass
    // ~0ull, which then fails their range check.
    if (it == object.end())
        return out = def, true;
    if (!it->is_number_unsigned())
        return false;
    out = it->get<std::uint64_t>();
    return true;
}

bool DecodeData(const std::string& uri, std::vector<unsigned char>& bytes)
{
    std::string mime;
    bytes.clear();
    // The 0 and false ask for no particular size. A URI that decodes to nothing counts as a
    // failure.
    return tinygltf::DecodeDataURI(&bytes, mime, uri, 0, false) && !bytes.empty();
}

// Finds an embedded image in the raw JSON: from its own data: URI, or through a buffer view into
// the binary chunk, a data: URI or a buffer file. The JSON has not been through tinygltf here, so
// each member's presence and type is checked before use.
bool ImageBytes(const SGlb& glb, const nlohmann::json& document, CModelFiles& files, int index,
                std::uint64_t limit, std::vector<unsigned char>& bytes, std::string& error)
{
    const std::string name = "image " + std::to_string(index);
    auto fail = [&](const std::string& why)
    {
        error = "damaged glTF file: " + name + " " + why;
        return false;
    };
    auto member = [&](const char* key) -> const nlohmann::json*
    {
        const auto it = document.find(key);
        return it != document.end() && it->is_array() ? &*it : nullptr;
    };
    const nlohmann::json* images = member("images");
    if (index < 0 || images == nullptr || std::size_t(index) >= images->size() ||
        !(*images)[std::size_t(index)].is_object())
        return fail("does not exist");
    const nlohmann::json& image = (*images)[std::size_t(index)];
    if (const auto uri = image.find("uri"); uri != image.end())
    {
        if (!uri->is_string() || !IsDataUri(uri->get_ref<const std::string&>()))
            return fail("is a file of its own, not stored inside the model");
        // Base64 makes 4 characters of 3 bytes, so the size can be estimated before decoding: 4000
        // characters come to 3000 bytes. The URI's prefix is counted too, which makes the estimate
        // slightly high.
        if (uri->get_ref<const std::string&>().size() / 4 * 3 > limit)
            return fail("is larger than the limit of " + Orka::FormatByteLimit(limit));
        if (!DecodeData(uri->get_ref<const std::string&>(), bytes))
            return fail("has a data: URI that does not decode");
        return true;
    }
    std::uint64_t viewIndex = 0, bufferIndex = 0, offset = 0, length = 0;
    const nlohmann::json* views = member("bufferViews");
    if (!IndexMember(image, "bufferView", ~0ull, viewIndex) || views == nullptr ||
        viewIndex >= views->size() || !(*views)[viewIndex].is_object())
        return fail("names no buffer view");
    const nlohmann::json& view = (*views)[viewIndex];
    const nlohmann::json* buffers = member("buffers");
    if (!IndexMember(view, "buffer", ~0ull, bufferIndex) ||
        !IndexMember(view, "byteOffset", 0, offset) ||
        !IndexMember(view, "byteLength", ~0ull, length) || buffers == nullptr ||
        bufferIndex >= buffers->size() || !(*buffers)[bufferIndex].is_object())
        return fail("has a malformed buffer view");
    if (length > limit)
        return fail("is larger than the limit of " + Orka::FormatByteLimit(limit));
    const nlohmann::json& buffer = (*buffers)[bufferIndex];
    const auto uri = buffer.find("uri");
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    // decoded and file own the bytes that data points at, so they are declared out here to live
    // until the copy at the end.
    std::vector<unsigned char> decoded;
    Orka::FileBytes file;
    if (uri == buffer.end() || (uri->is_string() && uri->get_ref<const std::string&>().empty()))
    {
        if (glb.bin == nullptr)
            return fail("names a binary chunk the file does not have");
        data = glb.bin, size = glb.binSize;
    }
    else if (!uri->is_string())
        return fail("names a malformed buffer");
    else if (IsDataUri(uri->get_ref<const std::string&>()))
    {
        if (!DecodeData(uri->get_ref<const std::string&>(), decoded))
            return fail("names a buffer whose data: URI does not decode");
        data = decoded.data(), size = decoded.size();
    }
    else
    {
        file = files.Read("buffer", DecodeUri(uri->get_ref<const std::string&>()), ModelFileLimit,
                          error);
        if (!file)
            return false;
        data = reinterpret_cast<const unsigned char*>(file->data()), size = file->size();
    }
    // The offset is tested first, so the subtraction cannot wrap. An empty image is refused here
    // as well.
    if (offset > size || length > size - offset || length == 0)
        return fail("reaches past the end of its buffer");
    bytes.assign(data + offset, data + offset + length);
    return true;
}

} // namespace

// index is the one conversion stored in an object's image, and data must be the same file's bytes.
// The JSON is parsed afresh on each call, and nothing is kept from ReadGltf.
bool ReadGltfImage(const char* data, std::size_t size, CModelFiles& files, int index,
                   std::uint64_t limit, std::vector<unsigned char>& bytes, std::string& error)
{
    SGlb glb;
    const char* json = nullptr;
    std::size_t jsonSize = 0;
    if (!FindJson(data, size, glb, json, jsonSize, error))
        return false;
    const nlohmann::json document = nlohmann::json::parse(json, json + jsonSize, nullptr, false);
    if (document.is_discarded() || !document.is_object())
    {
        error = "damaged glTF file: not a JSON object";
        return false;
    }
    return ImageBytes(glb, document, files, index, limit, bytes, error);
}

// Returns false with a reason in error and leaves model untouched unless everything worked.
// Exceptions from the parsers or from allocation inside the try block are turned into an ordinary
// failure.
bool ReadGltf(const char* data, std::size_t size, CModelFiles& files, TModel& model,
              std::string& error)
{
    SGlb glb;
    const char* json = nullptr;
    std::size_t jsonSize = 0;
    if (!FindJson(data, size, glb, json, jsonSize, error))
        return false;
    const bool binary = glb.json != nullptr;
    try
    {
        // text and withoutIndices hold the JSON that source points at, so they must stay alive
        // until tinygltf has parsed it.
        std::string text;
        int binBuffer = -1;
        std::size_t binLength = 0;
        if (binary && !BinaryAsText(glb, text, binBuffer, binLength, error))
            return false;
        SFsContext context{files};
        tinygltf::TinyGLTF loader;
        loader.SetFsCallbacks(
            {&FsFileExists, &FsExpandFilePath, &FsReadWholeFile, &FsWriteWholeFile, &context});
        loader.SetImageLoader(&SkipImage, nullptr);
        tinygltf::Model gltf;
        std::string err, warn;
        const char* source = binary ? text.data() : data;
        std::size_t sourceSize = binary ? text.size() : size;
        std::string withoutIndices;
        // Runs on the rewritten text of a binary file, so both changes end up in what tinygltf
        // reads. A text file without compressed primitives is parsed in place, without a copy.
        if (DracoIndicesDropped(source, sourceSize, withoutIndices))
            source = withoutIndices.data(), sourceSize = withoutIndices.size();
        if (!loader.LoadASCIIFromString(&gltf, &err, &warn, source, unsigned(sourceSize), ""))
        {
            // The most telling reason comes first: an unsupported version, then the first buffer
            // that could not be read, then the parser's own words.
            error = UnsupportedFeature(json, jsonSize);
            if (error.empty())
                error =
                    !context.error.empty() ? context.error : "damaged glTF file: " + FirstLine(err);
            return false;
        }
        for (const std::string& extension : gltf.extensionsRequired)
            if (!IsSupportedRequiredExtension(extension))
            {
                error = "glTF extension not supported: " + QuoteReference(extension);
                return false;
            }
        std::vector<SBytes> buffers;
        for (const tinygltf::Buffer& buffer : gltf.buffers)
            buffers.push_back({buffer.data.data(), buffer.data.size()});
        // Puts the real binary chunk in place of the placeholder's three bytes. It is not copied,
        // so data must stay valid until the conversion is over.
        if (binBuffer >= 0 && std::size_t(binBuffer) < buffers.size())
            buffers[std::size_t(binBuffer)] = {glb.bin, binLength};
        TModel result;
        CConverter converter(gltf, std::move(buffers), files, result, error);
        if (!converter.Run())
        {
            // A version 1 file may get through the parser and fail only in the conversion; the
            // version then explains more than the converter's message.
            if (std::string why = UnsupportedFeature(json, jsonSize); !why.empty())
                error = std::move(why);
            return false;
        }
        // Only now is the caller's model changed, by moving the finished parts over. Members not
        // named here keep their values.
        model.objects = std::move(result.objects);
        model.draws = std::move(result.draws);
        model.warnings = std::move(result.warnings);
        model.animation = std::move(result.animation);
        return true;
    }
    catch (const std::exception& e)
    {
        error = std::string("damaged glTF file: ") + e.what();
        return false;
    }
}

} // namespace Orka::Models
