/*
 * Fills in vertex normals, makes names fit and unique, and resolves a name to the objects it
 * draws. CleanObjectName shapes a name and CObjectNames::Take makes it unique, so cleaning has to
 * come first: "a.b" and "a_b" differ until cleaned. DrawsOf and FindDrawnObjects only read a
 * model, and both let an object of a model without draws go by its own name.
 */
#include "orka/models/ModelData.h"

#include <cmath>

namespace Orka::Models
{

void ComputeNormals(TModelObject& object, const std::vector<bool>& missing)
{
    std::vector<double> sums(object.vertices.size() * 3, 0.0);
    const auto& v = object.vertices;
    // Stops before an incomplete last triple. The indices themselves are not checked here and must
    // be below the vertex count.
    for (std::size_t t = 0; t + 2 < object.indices.size(); t += 3)
    {
        const std::uint32_t i[3] = {object.indices[t], object.indices[t + 1],
                                    object.indices[t + 2]};
        const float* a = v[i[0]].position;
        const float* b = v[i[1]].position;
        const float* c = v[i[2]].position;
        const double e1[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
        const double e2[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
        // Twice the triangle's area along its normal, so larger faces weigh more.
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        for (std::uint32_t index : i)
            for (int k = 0; k < 3; ++k)
                sums[std::size_t(index) * 3 + std::size_t(k)] += n[k];
    }
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        // A vertex past the end of missing counts as having a normal and keeps it.
        if (i >= missing.size() || !missing[i])
            continue;
        const double* s = &sums[i * 3];
        const double length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        float* n = object.vertices[i].normal;
        // A vertex no triangle uses has a zero sum and, like one whose sum is infinite or NaN,
        // gets the fixed normal below.
        if (length > 0.0 && std::isfinite(length))
        {
            n[0] = float(s[0] / length);
            n[1] = float(s[1] / length);
            n[2] = float(s[2] / length);
        }
        else
        {
            n[0] = 0.0f;
            n[1] = 1.0f;
            n[2] = 0.0f;
        }
    }
}

std::string CleanObjectName(std::string_view name, std::string_view fallback)
{
    constexpr std::size_t kMaxLength = 64;
    std::string clean;
    for (char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        clean += (byte < 0x20 || byte == 0x7f || c == '.') ? '_' : c;
    }
    if (clean.size() > kMaxLength)
    {
        // The byte at cut is the first one dropped: when a two-byte character fills bytes 63 and
        // 64, cut moves back to 63 and the whole character goes.
        std::size_t cut = kMaxLength;
        // Back off over continuation bytes to the start of a sequence.
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80)
            --cut;
        clean.resize(cut);
    }
    return clean.empty() ? std::string(fallback) : clean;
}

std::string CObjectNames::Take(const std::string& name)
{
    if (m_Taken.insert(name).second)
        return name;
    // After "a" and "a_2" were taken, a second "a" finds a_2 in use, returns a_3 and leaves next
    // at 4.
    int& next = m_Next.try_emplace(name, 2).first->second;
    std::string unique;
    do
        unique = name + "_" + std::to_string(next++);
    while (!m_Taken.insert(unique).second);
    return unique;
}

std::vector<TModelDraw> DrawsOf(const TModel& model)
{
    if (!model.draws.empty())
        return model.draws;
    std::vector<TModelDraw> draws;
    for (std::size_t i = 0; i < model.objects.size(); ++i)
        draws.push_back({model.objects[i].name, {i}});
    return draws;
}

// The pointers lead into model.objects, so they hold only while that vector is neither changed nor
// destroyed.
std::vector<const TModelObject*> FindDrawnObjects(const TModel& model, std::string_view name)
{
    for (const TModelObject& object : model.objects)
        if (object.name == name)
            return {&object};
    std::vector<const TModelObject*> found;
    for (const TModelDraw& draw : model.draws)
        if (draw.name == name)
        {
            for (std::size_t i : draw.objects)
                if (i < model.objects.size())
                    found.push_back(&model.objects[i]);
            break;
        }
    return found;
}

} // namespace Orka::Models
