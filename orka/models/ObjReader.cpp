#include "orka/models/ObjReader.h"

#include "orka/models/ParserMessage.h"
#include "orka/models/TinyObj.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <istream>
#include <map>
#include <streambuf>
#include <unordered_map>

namespace Orka::Models
{
namespace
{

// An input stream over bytes already read, without copying them.
class CMemoryBuffer : public std::streambuf
{
public:
    // The whole range becomes the get area, so the base class's underflow reports the end once it
    // is consumed. The bytes must outlive the stream.
    CMemoryBuffer(const char* data, std::size_t size)
    {
        char* begin = const_cast<char*>(data); // only ever read
        setg(begin, begin, begin + size);
    }
};

// The model's statements without skin weights ("vw" lines), which the engine
// does not use and which the parser turns into integers unchecked (a joint of
// 1e36 or NaN is undefined behaviour there). Each skipped line still ends, so
// line numbers in messages stay right. Served in runs of the bytes read,
// without copying them.
class CWithoutSkinWeights : public std::streambuf
{
public:
    CWithoutSkinWeights(const char* data, std::size_t size)
        : m_Next(const_cast<char*>(data)), m_End(m_Next + size) // only ever read
    {
    }

protected:
    // Each call serves either the longest run of kept lines or the line end of one skipped line.
    // "v 1 2 3\nvw 0 1\nf 1 2 3" arrives as "v 1 2 3\n", then "\n", then "f 1 2 3".
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        // m_Next is always at the start of a line, as the parser splits them.
        char* const run = m_Next;
        while (m_Next < m_End && !IsSkinWeights(m_Next))
            m_Next = PastLine(m_Next);
        if (m_Next != run)
        {
            setg(run, run, m_Next);
            return traits_type::to_int_type(*run);
        }
        // At the end, or at a skin-weight line, of which only its end is served.
        char* const end = LineEnd(run);
        m_Next = PastLine(run);
        // Nothing is left, or the last line is a skin-weight line without a line end. m_Next is
        // already at the end, so further calls give the same answer.
        if (end == m_End)
            return traits_type::eof();
        setg(end, end, end + 1);
        return traits_type::to_int_type(*end);
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t'; }
    char* LineEnd(char* p) const
    {
        // Either character ends a line, so "\r\n" counts as a line and an empty one. After a
        // skipped line the "\r" is served alone and the "\n" starts the next run, which keeps the
        // pair whole.
        while (p < m_End && *p != '\n' && *p != '\r')
            ++p;
        return p;
    }
    char* PastLine(char* p) const
    {
        p = LineEnd(p);
        return p < m_End ? p + 1 : p;
    }
    bool IsSkinWeights(const char* p) const
    {
        while (p < m_End && IsSpace(*p))
            ++p;
        // The length test comes first because p[2] is read. The blank after "vw" is required, so a
        // longer keyword starting with these letters is kept.
        return m_End - p > 2 && p[0] == 'v' && p[1] == 'w' && IsSpace(p[2]);
    }

    char* m_Next;
    char* const m_End;
};

// Material libraries through our files and rules. Each library's materials
// remember its folder, against which their image names are resolved.
class CMaterialLibraries : public tinyobj::MaterialReader
{
public:
    explicit CMaterialLibraries(CModelFiles& files) : m_Files(files) {}

    // Called by the parser for a library the model names. A false return need not stop the parser,
    // so a reason that has to end the import is kept in m_Error, which ReadObj looks at after
    // parsing.
    bool operator()(const std::string& reference, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* warn, std::string* err) override
    {
        std::string reason;
        const Orka::FileBytes bytes =
            m_Files.Read("material library", reference, MaterialFileLimit, reason);
        if (!bytes)
        {
            // A library that is not there only costs the textures; anything
            // else (a path outside the folder, a directory, too large) stops.
            const std::string missing = std::string(": ") + std::string(Orka::kFileDoesNotExist);
            // Compares only the end of the reason, because the reference quoted before it could
            // contain the same words. The first serious reason is kept and later ones are dropped.
            if (!(reason.size() >= missing.size() &&
                  reason.compare(reason.size() - missing.size(), missing.size(), missing) == 0) &&
                m_Error.empty())
                m_Error = reason;
            return false;
        }
        // LoadMtl appends to the materials of earlier libraries, so this library's own start at
        // this index.
        const std::size_t first = materials->size();
        CMemoryBuffer buffer(bytes->data(), bytes->size());
        std::istream stream(&buffer);
        tinyobj::LoadMtl(names, materials, &stream, warn, err);
        const std::size_t slash = reference.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string() : reference.substr(0, slash + 1);
        // Keeps one folder per material: three materials from "a/x.mtl" and two from "b/y.mtl"
        // give "a/" three times, then "b/" twice. The trailing slash lets Texture simply put the
        // image name behind it.
        m_Folders.resize(materials->size(), folder);
        for (std::size_t i = first; i < m_Folders.size(); ++i)
            m_Folders[i] = folder;
        return true;
    }

    // The folder (relative to the model's) of material i's library.
    std::string Folder(std::size_t i) const { return i < m_Folders.size() ? m_Folders[i] : ""; }
    // Why reading a library stopped the model, or empty.
    const std::string& Error() const { return m_Error; }

private:
    CModelFiles& m_Files;
    std::vector<std::string> m_Folders;
    std::string m_Error;
};

// Corners are equal when their indices are, whatever the values behind them: two equal positions
// listed separately in the file stay two vertices. -1 stands for no texture coordinate or no
// normal.
struct SCornerKey
{
    int v, vt, vn;
    bool operator==(const SCornerKey&) const = default;
};

struct SCornerHash
{
    std::size_t operator()(const SCornerKey& k) const
    {
        // Going through 32 bits turns -1 into 0xFFFFFFFF instead of extending its sign. Colliding
        // hashes only cost time, since the key's == decides.
        std::uint64_t h = std::uint64_t(std::uint32_t(k.v)) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(std::uint32_t(k.vt)) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
        h ^= std::uint64_t(std::uint32_t(k.vn)) * 0x165667B19E3779F9ull + (h >> 31);
        return std::size_t(h);
    }
};

// One object being built: its corners made into unique vertices.
struct SObjectBuilder
{
    TModelObject object;
    // Grows in step with object.vertices, one entry per vertex, as ComputeNormals expects.
    std::vector<bool> missingNormal;
    std::unordered_map<SCornerKey, std::uint32_t, SCornerHash> vertexOf;
};

class CConverter
{
public:
    CConverter(const tinyobj::attrib_t& attrib, const std::vector<tinyobj::shape_t>& shapes,
               const std::vector<tinyobj::material_t>& materials,
               const CMaterialLibraries& libraries, CModelFiles& files, TModel& model,
               std::string& error)
        : m_Attrib(attrib), m_Shapes(shapes), m_Materials(materials), m_Libraries(libraries),
          m_Files(files), m_Model(model), m_Error(error)
    {
    }

    bool Run();

private:
    bool Fail(const std::string& why)
    {
        m_Error = "damaged OBJ file: " + why;
        return false;
    }
    bool AddShape(std::size_t index);
    bool Texture(int material, std::string& texture);
    void Material(int material, TModelMaterial& out) const;

    const tinyobj::attrib_t& m_Attrib;
    const std::vector<tinyobj::shape_t>& m_Shapes;
    const std::vector<tinyobj::material_t>& m_Materials;
    const CMaterialLibraries& m_Libraries;
    CModelFiles& m_Files;
    TModel& m_Model;
    std::string& m_Error;
    CObjectNames m_Names;
    std::uint64_t m_Vertices = 0;
    std::uint64_t m_Triangles = 0;
};

// No material or no image gives an empty path and success; a reference that breaks the path rules
// fails the whole model. Library "mtl/a.mtl" and image "wood.png" of "models/a.obj" give
// "models/mtl/wood.png". The material must be -1 or a valid index, which AddShape sees to.
bool CConverter::Texture(int material, std::string& texture)
{
    texture.clear();
    if (material < 0)
        return true;
    const std::string& image = m_Materials[std::size_t(material)].diffuse_texname;
    if (image.empty())
        return true;
    std::string reason;
    if (!m_Files.Resolve(m_Libraries.Folder(std::size_t(material)) + image, texture, reason))
    {
        m_Error = "image " + reason;
        return false;
    }
    return true;
}

void CConverter::Material(int material, TModelMaterial& out) const
{
    if (material < 0)
        return;
    const tinyobj::material_t& source = m_Materials[std::size_t(material)];
    out.index = material;
    out.name = source.name;
    // The diffuse colour stands for the surface where no image does (an
    // image's own colours are shown as they are, as viewers of the format
    // do); a dissolve below 1 is blended.
    if (source.diffuse_texname.empty())
        for (std::size_t i = 0; i < 3; ++i)
            out.baseColor[i] = std::isfinite(source.diffuse[i])
                                   ? std::clamp(float(source.diffuse[i]), 0.0f, 1.0f)
                                   : 1.0f;
    if (std::isfinite(source.dissolve) && source.dissolve < 1.0f)
    {
        out.baseColor[3] = std::max(float(source.dissolve), 0.0f);
        out.alphaMode = EAlphaMode::Blend;
    }
}

bool CConverter::AddShape(std::size_t shapeIndex)
{
    const tinyobj::mesh_t& mesh = m_Shapes[shapeIndex].mesh;
    std::size_t corners = 0;
    for (unsigned char count : mesh.num_face_vertices)
        corners += count;
    // The corner counts are stored in bytes: a face of more than 255 corners
    // leaves them out of step with the corners.
    if (corners != mesh.indices.size())
        return Fail("a face with more than 255 corners");

    const std::size_t vertexCount = m_Attrib.vertices.size() / 3;
    const std::size_t normalCount = m_Attrib.normals.size() / 3;
    const std::size_t texcoordCount = m_Attrib.texcoords.size() / 2;

    // One builder per material, in the order the materials first appear.
    std::vector<int> order;
    std::map<int, SObjectBuilder> builders;
    std::size_t corner = 0;
    for (std::size_t face = 0; face < mesh.num_face_vertices.size(); ++face)
    {
        const std::size_t count = mesh.num_face_vertices[face];
        int material = face < mesh.material_ids.size() ? mesh.material_ids[face] : -1;
        if (material < 0 || std::size_t(material) >= m_Materials.size())
            material = -1;
        auto [it, added] = builders.try_emplace(material);
        if (added)
            order.push_back(material);
        SObjectBuilder& builder = it->second;

        std::uint32_t face3[3] = {0, 0, 0};
        for (std::size_t k = 0; k < count; ++k)
        {
            const tinyobj::index_t& index = mesh.indices[corner + k];
            if (index.vertex_index < 0 || std::size_t(index.vertex_index) >= vertexCount)
                return Fail("a face names vertex " + std::to_string(index.vertex_index + 1) +
                            " of " + std::to_string(vertexCount));
            if (index.normal_index >= 0 && std::size_t(index.normal_index) >= normalCount)
                return Fail("a face names normal " + std::to_string(index.normal_index + 1) +
                            " of " + std::to_string(normalCount));
            if (index.texcoord_index >= 0 && std::size_t(index.texcoord_index) >= texcoordCount)
                return Fail("a face names texture coordinate " +
                            std::to_string(index.texcoord_index + 1) + " of " +
                            std::to_string(texcoordCount));
            const SCornerKey key{index.vertex_index,
                                 index.texcoord_index < 0 ? -1 : index.texcoord_index,
                                 index.normal_index < 0 ? -1 : index.normal_index};
            auto [slot, fresh] =
                builder.vertexOf.try_emplace(key, std::uint32_t(builder.object.vertices.size()));
            if (fresh)
            {
                if (++m_Vertices > kMaxModelVertices)
                    return Fail("more than " + std::to_string(kMaxModelVertices) + " vertices");
                const float* p = &m_Attrib.vertices[std::size_t(key.v) * 3];
                TModelVertex v{{p[0], p[1], -p[2]}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f}};
                if (key.vn >= 0)
                {
                    const float* n = &m_Attrib.normals[std::size_t(key.vn) * 3];
                    v.normal[0] = n[0], v.normal[1] = n[1], v.normal[2] = -n[2];
                }
                if (key.vt >= 0)
                {
                    const float* t = &m_Attrib.texcoords[std::size_t(key.vt) * 2];
                    v.uv[0] = t[0], v.uv[1] = 1.0f - t[1];
                }
                builder.object.vertices.push_back(v);
                builder.missingNormal.push_back(key.vn < 0);
            }
            // A fan from the first corner, each triangle's winding reversed
            // for the mirrored z.
            const std::uint32_t vertex = slot->second;
            if (k == 0)
                face3[0] = vertex;
            else if (k == 1)
                face3[1] = vertex;
            else
            {
                if (++m_Triangles > kMaxModelTriangles)
                    return Fail("more than " + std::to_string(kMaxModelTriangles) + " triangles");
                builder.object.indices.insert(builder.object.indices.end(),
                                              {face3[0], vertex, face3[1]});
                face3[1] = vertex;
            }
        }
        corner += count;
    }

    const std::string shapeName =
        CleanObjectName(m_Shapes[shapeIndex].name, "object" + std::to_string(shapeIndex));
    for (int material : order)
    {
        SObjectBuilder& builder = builders[material];
        if (builder.object.indices.empty())
            continue;
        std::string name = shapeName;
        if (order.size() > 1)
            name += "_" +
                    CleanObjectName(material < 0
                                        ? std::string_view()
                                        : std::string_view(m_Materials[std::size_t(material)].name),
                                    "default");
        builder.object.name = m_Names.Take(name);
        if (!Texture(material, builder.object.texture))
            return false;
        Material(material, builder.object.material);
        bool anyMissing = false;
        for (bool missing : builder.missingNormal)
            anyMissing |= missing;
        if (anyMissing)
            ComputeNormals(builder.object, builder.missingNormal);
        m_Model.objects.push_back(std::move(builder.object));
    }
    return true;
}

// Stops at the first shape that fails. A file that yields no triangles, such as one with only
// points or lines, is an error rather than an empty model.
bool CConverter::Run()
{
    for (std::size_t i = 0; i < m_Shapes.size(); ++i)
        if (!AddShape(i))
            return false;
    if (m_Model.objects.empty())
        return Fail("no faces");
    return true;
}

} // namespace

bool ReadObj(const char* data, std::size_t size, CModelFiles& files, TModel& model,
             std::string& error)
{
    try
    {
        CWithoutSkinWeights buffer(data, size);
        std::istream stream(&buffer);
        CMaterialLibraries libraries(files);
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        // Polygons are kept whole and made into fans here, after their
        // corners were checked.
        const bool loaded = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream,
                                             &libraries, /*triangulate*/ false,
                                             /*default_vcols_fallback*/ false);
        if (!libraries.Error().empty())
        {
            error = libraries.Error();
            return false;
        }
        if (!loaded)
        {
            error = "damaged OBJ file: " + FirstLine(err);
            return false;
        }
        TModel result;
        CConverter converter(attrib, shapes, materials, libraries, files, result, error);
        if (!converter.Run())
            return false;
        model.objects = std::move(result.objects);
        model.warnings = std::move(result.warnings);
        return true;
    }
    catch (const std::exception& e)
    {
        error = std::string("damaged OBJ file: ") + e.what();
        return false;
    }
}

} // namespace Orka::Models
