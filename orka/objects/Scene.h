#pragma once
// The scene object model of QSX scene files: models with their meshes, names,
// texture names and per-frame node matrices, and the camera as one projection
// and one view matrix per frame (30 frames per second). The file is exactly
// the scene's serializable members in declaration order (see SceneFile.h).

#include "orka/math/Matrix.h"
#include "orka/objects/Archive.h"
#include "orka/objects/Attribute.h"
#include "orka/objects/AttributedObject.h"
#include "orka/objects/Member.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Orka::Objects
{

// One vertex record: 40 bytes, ten floats.
struct CVertice
{
    float m_Position[3]{};
    float m_Normal[3]{};
    float m_TexCoord[2]{};
    float m_Aux[2]{}; // stored and copied, not used

    friend bool operator==(const CVertice&, const CVertice&) = default;
};
static_assert(sizeof(CVertice) == 40 && std::is_trivially_copyable_v<CVertice>);

// One triangle: three 16-bit indices into the mesh's vertices, 6 bytes.
struct CFace
{
    std::uint16_t m_Indices[3]{};

    friend bool operator==(const CFace&, const CFace&) = default;
};
static_assert(sizeof(CFace) == 6 && std::is_trivially_copyable_v<CFace>);

class CMeshImpl;
class CModelImpl;
class CSceneImpl;
using CScene = CObjectInstance<CSceneImpl>;
using CModel = CObjectInstance<CModelImpl>;
using CMesh = CObjectInstance<CMeshImpl>;

// Display names of the stored types, for the archive trace.
template <> struct TTypeDisplayName<CVertice>
{
    static constexpr std::string_view value = "struct Orka::Objects::CVertice";
};
template <> struct TTypeDisplayName<CFace>
{
    static constexpr std::string_view value = "struct Orka::Objects::CFace";
};
template <> struct TTypeDisplayName<Math::TMatrix>
{
    static constexpr std::string_view value = "struct Orka::Math::TMatrix";
};
template <> struct TTypeDisplayName<CModel>
{
    static constexpr std::string_view value =
        "class Orka::CObjectInstance<class Orka::Objects::CModelImpl>";
};
template <> struct TTypeDisplayName<CMesh>
{
    static constexpr std::string_view value =
        "class Orka::CObjectInstance<class Orka::Objects::CMeshImpl>";
};
template <> struct TTypeDisplayName<CScene>
{
    static constexpr std::string_view value =
        "class Orka::CObjectInstance<class Orka::Objects::CSceneImpl>";
};

class CMeshImpl : public CObject
{
public:
    class attribname4 : public CStickySerializable
    {
    };
    attribname4 m_Serializable;

    CMember<std::vector<CVertice>> m_Vertices;
    CMember<std::vector<CFace>> m_Faces; // kept and copied; no reader uses them

protected:
    CMeshImpl() = default;
    CMeshImpl(const CMeshImpl&) = default;
    CMeshImpl(CMeshImpl&&) = default;
    CMeshImpl& operator=(const CMeshImpl&) = default;
    CMeshImpl& operator=(CMeshImpl&&) = default;
};

class CNodeImpl : public CObject
{
public:
    class attribname3 : public CStickySerializable
    {
    };
    attribname3 m_Serializable;

    // World matrix per animation frame, 30 frames per second.
    CMember<std::vector<Math::TMatrix>> m_Matrices;

protected:
    CNodeImpl() = default;
    CNodeImpl(const CNodeImpl&) = default;
    CNodeImpl(CNodeImpl&&) = default;
    CNodeImpl& operator=(const CNodeImpl&) = default;
    CNodeImpl& operator=(CNodeImpl&&) = default;
};

class CModelImpl : public CNodeImpl
{
public:
    class attribname5 : public CStickySerializable
    {
    };
    attribname5 m_ModelSerializable;

    CMember<CObjectInstance<CMeshImpl>> m_Mesh;
    CMember<std::string> m_Name;    // object name, the key of the scene-mesh modifier
    CMember<std::string> m_Texture; // texture file name, empty if none

protected:
    CModelImpl() = default;
    CModelImpl(const CModelImpl&) = default;
    CModelImpl(CModelImpl&&) = default;
    CModelImpl& operator=(const CModelImpl&) = default;
    CModelImpl& operator=(CModelImpl&&) = default;
};

class CSceneImpl : public CObject
{
public:
    class attribname6 : public CStickySerializable
    {
    };
    attribname6 m_Serializable;

    CMember<std::vector<CObjectInstance<CModelImpl>>> m_Models;
    // Camera, one matrix per frame; a usable scene has as many of each.
    CMember<std::vector<Math::TMatrix>> m_Projections;
    CMember<std::vector<Math::TMatrix>> m_Views;

    // Number of camera frames usable with both arrays.
    std::size_t GetCameraFrameCount() const
    {
        return std::min(m_Projections->size(), m_Views->size());
    }

protected:
    CSceneImpl() = default;
    CSceneImpl(const CSceneImpl&) = default;
    CSceneImpl(CSceneImpl&&) = default;
    CSceneImpl& operator=(const CSceneImpl&) = default;
    CSceneImpl& operator=(CSceneImpl&&) = default;
};

} // namespace Orka::Objects
