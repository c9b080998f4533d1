#pragma once
// The body both model fuzz targets share: the input is read as a model file
// of the given name, every file it names is served the same bytes, and a
// damaged input must be refused with a message and no objects, while what is
// read must keep the model's invariants (std::abort otherwise); a glTF
// file's stored images are read too, within their limit or refused with a
// message; the animation's channels must fit their nodes and keys, and are
// sampled as an import samples them.

#include "orka/models/ModelAnimation.h"
#include "orka/models/ModelFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace PyreFuzz
{

// Indices inside their object, whole triangles, unique non-empty names,
// totals within the limits.
inline void CheckModel(const Orka::Models::TModel& model)
{
    std::set<std::string> names;
    std::uint64_t vertices = 0, triangles = 0;
    for (const auto& object : model.objects)
    {
        if (object.name.empty() || !names.insert(object.name).second ||
            object.indices.size() % 3 != 0)
            std::abort();
        for (std::uint32_t index : object.indices)
            if (index >= object.vertices.size())
                std::abort();
        vertices += object.vertices.size();
        triangles += object.indices.size() / 3;
    }
    if (vertices > Orka::Models::kMaxModelVertices || triangles > Orka::Models::kMaxModelTriangles)
        std::abort();
}

inline void CheckAnimation(const Orka::Models::TModel& model)
{
    using namespace Orka::Models;
    const TModelAnimation& animation = model.animation;
    for (const TAnimationChannel& c : animation.channels)
    {
        const std::size_t components = c.property == EAnimatedProperty::Rotation ? 4 : 3;
        const std::size_t perKey = c.interpolation == EInterpolation::CubicSpline ? 3 : 1;
        if (c.node < 0 || std::size_t(c.node) >= animation.nodes.size() || c.times.empty() ||
            c.values.size() != c.times.size() * components * perKey)
            std::abort();
    }
    CAnimationSampler sampler(animation);
    for (const TModelObject& object : model.objects)
    {
        if (object.nodeIndex < 0)
            continue;
        TSampledPlacement placement;
        std::string error;
        if (!sampler.SamplePlacement(object.nodeIndex, placement, error) && error.empty())
            std::abort();
    }
    if (animation.camera.node >= 0)
    {
        std::vector<TSampledKey<TCameraPose>> keys;
        std::string error;
        if (!sampler.SampleCameraPose(animation.camera.node, keys, error) && error.empty())
            std::abort();
    }
}

inline int FuzzModelFile(const char* path, const std::uint8_t* data, std::size_t size)
{
    const auto bytes = std::make_shared<const Orka::FileBuffer>(data, data + size);
    const Orka::Models::FReadFile sameBytes = [&](const std::string&, std::uint64_t limit,
                                                  std::string& error,
                                                  Orka::TFileIdentity*) -> Orka::FileBytes
    {
        if (bytes->size() > limit)
        {
            error = "larger than the limit";
            return nullptr;
        }
        return bytes;
    };
    Orka::Models::TModel model;
    std::string error;
    if (Orka::Models::ReadModelBytes(path, reinterpret_cast<const char*>(data), size, model, error,
                                     sameBytes))
    {
        CheckModel(model);
        CheckAnimation(model);
    }
    else if (error.empty() || !model.objects.empty())
        std::abort();
    // The images stored inside a glTF file are read from its bytes on their
    // own path: the first few, and one past any there are.
    if (Orka::Models::ModelFormatOf(path) == Orka::Models::EModelFormat::Gltf)
        for (int image = -1; image < 3; ++image)
        {
            std::vector<unsigned char> encoded;
            error.clear();
            if (Orka::Models::ReadModelImage(path, image, 1 << 20, encoded, error, sameBytes))
            {
                if (encoded.empty() || encoded.size() > (1u << 20))
                    std::abort();
            }
            else if (error.empty())
                std::abort();
        }
    return 0;
}

} // namespace PyreFuzz
