#pragma once
// Replays the camera recorded in a QSX scene file: every frame it sets the
// engine's view (with the eye position) and projection from the scene's
// camera frame for the local time (30 frames per second, looping). Without a
// scene camera it sets a built-in camera looking at the origin from z = -10.
// The scene is loaded when the effect starts.

#include "lumo/document/Effect.h"
#include "orka/math/Matrix.h"
#include "orka/objects/Scene.h"
#include "orka/patterns/RegisteredName.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Lumo
{

class CEffect3DShape : public CEffect<CEffect3DShape>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CEffect3DShape");

    CEffect3DShape();

    // Loads the scene named by "filename"; a file that cannot be opened
    // writes "Error, file doens't exist\n" and leaves no camera.
    void OnStart() override;
    void Run(double t) override;

    // Files: the scene "filename"; a running effect loads it again at once.
    std::vector<std::string> GetFiles() const override;
    bool ReloadFile(const std::string& path, std::string& error) override;

    // No device resources.
    void OnRestoreDevice() override {}
    void OnLostDevice() override {}

    // The camera frame for local time t among `frames` frames (frames > 0).
    static std::size_t SelectCameraFrame(double t, std::size_t frames);
    // The camera used without a scene camera.
    static Orka::Math::TMatrix DefaultProjection();
    static Orka::Math::TMatrix DefaultView();

    Orka::Objects::CScene m_Scene;
    // The scene's camera lists (equal in length), set by a load; null before.
    const std::vector<Orka::Math::TMatrix>* m_Projections = nullptr;
    const std::vector<Orka::Math::TMatrix>* m_Views = nullptr;
};

} // namespace Lumo
