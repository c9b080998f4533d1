/*
 * Plays back a scene file's camera by setting the engine's view and projection each frame. OnStart
 * loads the scene and points m_Projections and m_Views at its camera lists; Run picks one frame
 * from both, or takes the built-in camera when they are missing or empty. ReloadFile goes through
 * OnStart as well, so a running effect changes camera at its next Run.
 */
#include "lumo/effects/Effect3DShape.h"

#include "orka/math/Transform.h"
#include "orka/pyre/MeshBuffer.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/ResourceFile.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/FileAccess.h"

#include <string>

namespace Lumo
{

CEffect3DShape::CEffect3DShape()
{
    Add<std::string>("filename", "fenna.qsx");
}

std::size_t CEffect3DShape::SelectCameraFrame(double t, std::size_t frames)
{
    return Orka::Pyre::SelectFrame(t, frames);
}

Orka::Math::TMatrix CEffect3DShape::DefaultProjection()
{
    return Orka::Math::MatrixPerspectiveFovLH(1.5f, 1.3f, 0.0f, 1000.0f);
}

Orka::Math::TMatrix CEffect3DShape::DefaultView()
{
    return Orka::Math::MatrixLookAtLH({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
}

std::vector<std::string> CEffect3DShape::GetFiles() const
{
    return {GetValue<std::string>("filename")};
}

bool CEffect3DShape::ReloadFile(const std::string& path, std::string&)
{
    // One that has not started loads the file when it starts.
    if (m_Running && GetValue<std::string>("filename") == path)
        OnStart();
    return true;
}

void CEffect3DShape::OnStart()
{
    // A new load replaces the whole previous scene, camera included.
    m_Scene = Orka::Objects::CScene();
    // Both pointers led into the scene just replaced. Cleared here, they stay null if the load
    // returns early, and Run falls back to the default camera.
    m_Projections = nullptr;
    m_Views = nullptr;

    const std::string filename = GetValue<std::string>("filename");
    std::string error;
    // A damaged file keeps what was read before the damage; the reader makes
    // both camera lists the same length.
    const Orka::Pyre::ESceneRead result = Orka::Pyre::ReadSceneResource(filename, m_Scene, error);
    // A damaged file is reported too, but only an unreadable one stops the load below.
    if (result != Orka::Pyre::ESceneRead::Complete)
        Orka::ReportLoadError(filename, error);
    if (result == Orka::Pyre::ESceneRead::Unreadable)
    {
        Orka::DebugOutput("Error, file doens't exist\n");
        return;
    }
    // These point into what m_Scene holds, so they last only until the scene is replaced.
    m_Projections = &*m_Scene.m_Projections;
    m_Views = &*m_Scene.m_Views;
}

void CEffect3DShape::Run(double t)
{
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr)
        return;
    Orka::Math::TMatrix projection, view;
    // SelectCameraFrame needs at least one frame, and the equal sizes make its index good for both
    // lists.
    if (m_Projections != nullptr && m_Views != nullptr && !m_Projections->empty() &&
        m_Views->size() == m_Projections->size())
    {
        const std::size_t k = SelectCameraFrame(t, m_Projections->size());
        projection = (*m_Projections)[k];
        view = (*m_Views)[k];
    }
    else
    {
        projection = DefaultProjection();
        view = DefaultView();
    }
    // The viewing direction is left as it was.
    Orka::Pyre::TCameraRecord camera;
    camera.view = view;
    camera.eye = {view._41, view._42, view._43};
    // SetView takes a whole camera record, so the engine's current direction is read and handed
    // back with the new view.
    const Orka::Math::TVector4& direction = pyre->GetViewDirection();
    camera.direction = {direction.x, direction.y, direction.z};
    pyre->SetView(camera);
    pyre->SetProjection(projection);
}

} // namespace Lumo
