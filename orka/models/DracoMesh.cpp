/*
 * Converts between Draco's compressed mesh bytes and plain vectors of corner indices and floats.
 * Decoding checks the geometry type, decodes the whole mesh, holds its counts against the caller's
 * limits and then fills the output: first the triangles, then one float array per request.
 * Encoding goes the other way and builds a mesh with one attribute per list entry before
 * compressing it. Neither function keeps state between calls.
 */
#include "orka/models/DracoMesh.h"

#include <draco/compression/decode.h>
#include <draco/compression/encode.h>
#include <draco/mesh/mesh.h>
#include <memory>

namespace Orka::Models
{

// `out` is cleared first and filled as the checks pass, so after a false return it may hold part
// of a mesh and is not to be used.
bool DecodeDracoMesh(const unsigned char* data, std::size_t size,
                     const std::vector<TDracoRequest>& requests, std::uint64_t maxVertices,
                     std::uint64_t maxTriangles, TDracoMesh& out, std::string& error)
{
    out = TDracoMesh();
    draco::DecoderBuffer buffer;
    buffer.Init(reinterpret_cast<const char*>(data), size);
    // Reading the type does not consume the buffer, so the decoder below still starts at its first
    // byte.
    const auto type = draco::Decoder::GetEncodedGeometryType(&buffer);
    if (!type.ok() || type.value() != draco::TRIANGULAR_MESH)
    {
        error = "its Draco data is no triangle mesh";
        return false;
    }
    draco::Decoder decoder;
    auto decoded = decoder.DecodeMeshFromBuffer(&buffer);
    if (!decoded.ok() || !decoded.value())
    {
        error = "its Draco data does not decode";
        if (!decoded.ok() && !decoded.status().error_msg_string().empty())
            error += " (" + decoded.status().error_msg_string() + ")";
        return false;
    }
    const std::unique_ptr<draco::Mesh> mesh = std::move(decoded).value();
    const std::uint64_t points = mesh->num_points();
    const std::uint64_t faces = mesh->num_faces();
    if (points > maxVertices || faces > maxTriangles)
    {
        error = "its Draco data holds more vertices or triangles than a model may";
        return false;
    }
    out.vertices = std::size_t(points);
    out.indices.resize(std::size_t(faces) * 3);
    for (std::uint64_t f = 0; f < faces; ++f)
    {
        const draco::Mesh::Face& face = mesh->face(draco::FaceIndex(std::uint32_t(f)));
        for (int k = 0; k < 3; ++k)
        {
            const std::uint32_t index = face[k].value();
            // Checked for each corner, so that the indices of a mesh returned with true can be
            // used without a range test: with 4 points, 0 to 3 pass.
            if (index >= points)
            {
                error = "its Draco data names a vertex it does not have";
                return false;
            }
            out.indices[std::size_t(f) * 3 + std::size_t(k)] = index;
        }
    }
    for (const TDracoRequest& request : requests)
    {
        std::vector<float>& values = out.values.emplace_back();
        const draco::PointAttribute* attribute =
            mesh->GetAttributeByUniqueId(std::uint32_t(request.id));
        // The bounds on components also keep the array size below positive and v[3] inside its
        // vertex.
        if (attribute == nullptr || attribute->num_components() == 0 || request.components <= 0 ||
            request.components > 4)
        {
            error = "its Draco data has no attribute " + std::to_string(request.id);
            return false;
        }
        const int components = request.components;
        // Draco fills components the attribute lacks with 0. For a colour without alpha that would
        // mean fully transparent, so the fourth value is set to 1 afterwards.
        const bool opaque = components == 4 && attribute->num_components() < 4;
        values.resize(std::size_t(points) * std::size_t(components));
        for (std::uint64_t p = 0; p < points; ++p)
        {
            // Points may share a stored value, so a point's number is first mapped to the number
            // of its value.
            const draco::AttributeValueIndex at =
                attribute->mapped_index(draco::PointIndex(std::uint32_t(p)));
            float* v = &values[std::size_t(p) * std::size_t(components)];
            if (at.value() >= attribute->size() ||
                !attribute->ConvertValue<float>(at, std::int8_t(components), v))
            {
                error = "its Draco data has a value of attribute " + std::to_string(request.id) +
                        " that cannot be read";
                return false;
            }
            if (opaque)
                v[3] = 1.0f;
        }
    }
    return true;
}

std::string EncodeDracoMesh(const std::vector<std::uint32_t>& indices,
                            const std::vector<TDracoAttributeValues>& attributes)
{
    if (attributes.empty() || attributes[0].components <= 0)
        return {};
    // The division rounds down, but the loop below also checks the first attribute: 7 floats at 3
    // components give 2 points, 6 floats are expected, and the result is empty.
    const std::size_t points = attributes[0].values.size() / std::size_t(attributes[0].components);
    draco::Mesh mesh;
    mesh.set_num_points(std::uint32_t(points));
    for (const TDracoAttributeValues& source : attributes)
    {
        if (source.components <= 0 ||
            source.values.size() != points * std::size_t(source.components))
            return {};
        draco::GeometryAttribute attribute;
        // This only describes the layout (three floats have a stride of 12 bytes); AddAttribute
        // makes the storage.
        attribute.Init(source.position ? draco::GeometryAttribute::POSITION
                                       : draco::GeometryAttribute::GENERIC,
                       nullptr, std::int8_t(source.components), draco::DT_FLOAT32, false,
                       std::int64_t(sizeof(float)) * source.components, 0);
        // The identity mapping gives point p the value p, which is how the loop below stores them.
        const int id = mesh.AddAttribute(attribute, true, std::uint32_t(points));
        draco::PointAttribute* added = mesh.attribute(id);
        for (std::size_t p = 0; p < points; ++p)
            added->SetAttributeValue(draco::AttributeValueIndex(std::uint32_t(p)),
                                     &source.values[p * std::size_t(source.components)]);
    }
    // Corners left over after the last full triangle are ignored: 7 indices make two triangles.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        mesh.AddFace({draco::PointIndex(indices[i]), draco::PointIndex(indices[i + 1]),
                      draco::PointIndex(indices[i + 2])});
    draco::Encoder encoder;
    draco::EncoderBuffer buffer;
    if (!encoder.EncodeMeshToBuffer(mesh, &buffer).ok())
        return {};
    return std::string(buffer.data(), buffer.size());
}

} // namespace Orka::Models
