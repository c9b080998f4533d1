/*
 * Two passes over the vertices find the bounding box, then the farthest distance from its centre;
 * the eye and the depth range follow from that sphere. The work is done in double and narrowed to
 * float at the end.
 */
#include "lumo/document/ModelFraming.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Lumo
{

TModelFraming FrameModel(const Orka::Models::TModel& model)
{
    double low[3], high[3];
    // Inverted bounds: an axis without a finite coordinate keeps low above high, so its centre
    // stays 0.
    std::fill(std::begin(low), std::end(low), std::numeric_limits<double>::infinity());
    std::fill(std::begin(high), std::end(high), -std::numeric_limits<double>::infinity());
    for (const Orka::Models::TModelObject& object : model.objects)
        for (const Orka::Models::TModelVertex& v : object.vertices)
            for (int i = 0; i < 3; ++i)
                if (std::isfinite(v.position[i]))
                {
                    low[i] = std::min(low[i], double(v.position[i]));
                    high[i] = std::max(high[i], double(v.position[i]));
                }
    double centre[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i)
        if (low[i] <= high[i])
            centre[i] = (low[i] + high[i]) / 2.0;
    // The sphere about the box's centre through the farthest vertex.
    double radius2 = 0.0;
    for (const Orka::Models::TModelObject& object : model.objects)
        for (const Orka::Models::TModelVertex& v : object.vertices)
        {
            double d2 = 0.0;
            // A non-finite coordinate drops out alone; the vertex still counts on its other axes.
            for (int i = 0; i < 3; ++i)
                if (std::isfinite(v.position[i]))
                    d2 += (v.position[i] - centre[i]) * (v.position[i] - centre[i]);
            radius2 = std::max(radius2, d2);
        }
    double radius = std::sqrt(radius2);
    if (!(radius > 1e-6) || !std::isfinite(radius))
        radius = 1.0;

    TModelFraming framing;
    // 20 degrees above the centre; a tenth to spare around the sphere.
    const double elevation = 20.0 * 3.14159265358979323846 / 180.0;
    // Sine, not tangent, because the view's edge must touch the sphere: radius 1 at the default
    // fov gives 1.1 / 0.383, about 2.87.
    const double distance = 1.1 * radius / std::sin(framing.fov / 2.0);
    framing.at = {float(centre[0]), float(centre[1]), float(centre[2])};
    framing.eye = {float(centre[0]), float(centre[1] + distance * std::sin(elevation)),
                   float(centre[2] - distance * std::cos(elevation))};
    framing.up = {0.0f, 1.0f, 0.0f};
    // There znear is 0.87 and zfar 4.87; the hundredth keeps znear positive if a wider fov brings
    // the eye within two radii.
    framing.znear = float(std::max(distance - 2.0 * radius, distance / 100.0));
    framing.zfar = float(distance + 2.0 * radius);
    return framing;
}

} // namespace Lumo
