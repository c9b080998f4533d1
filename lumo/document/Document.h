#pragma once
// The demo document: the demo (its groups of timed effects) and the named
// meshes, textures, operate modifiers and curves that the effects use, with
// the operations that create, find and change them and the messages with
// which they refuse.
//
// Registries map names (byte order) to objects and keep the first entry for
// a name. Every named effect, operate modifier and curve is also entered in
// NamedObjects, through which parameters refer to each other.
//
// Ownership: the document owns every object it made. Objects that leave a
// registry or list (a replaced demo, a removed modifier) stay allocated while
// the document lives, because effects and the editor may still hold them;
// they are freed with the document.

#include "lumo/document/Demo.h"
#include "lumo/document/DocumentEditor.h"
#include "lumo/document/Effect.h"
#include "lumo/document/Texture.h"
#include "orka/patterns/Callback.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orka::Objects
{
class CArchiveReader;
class CArchiveWriter;
} // namespace Orka::Objects

namespace Lumo
{

class CCurve;
class CLumoMesh;
class ILumoModifier;
class IMeshModifier;
class ITextureModifier;

template <typename T> using TRegistry = std::map<std::string, T*>;

// How a demo-file read ended.
enum class ELoadResult
{
    Complete,      // every section was read
    CannotOpen,    // the file could not be opened; nothing was read
    UnknownEffect, // an effect type that does not exist stopped the read
    Stopped,       // an unknown modifier type or a taken operate-modifier name stopped it
    Damaged,       // the bytes ran out or a count or length cannot be valid
};

class CDocument
{
public:
    // A document with a new demo (its group "main") and empty registries. It
    // becomes the current document (GetDocument).
    CDocument();
    ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    void SetEditor(IDocumentEditor* editor) { m_Editor = editor; }

    // [SECTION] groups and effects
    CDemo& GetDemo() { return *m_Demo; }
    const CDemo& GetDemo() const { return *m_Demo; }
    // "Already exists" (empty caption) and null for a name in use; otherwise
    // a new group of 60 seconds at the end of the demo.
    CGroup* CreateGroup(const std::string& name);
    CGroup* FindGroup(std::string_view name) const { return m_Demo->FindGroup(name); }
    // Creates an effect by registered name, names and places it, enters it in
    // NamedObjects, appends it to the group, then calls OnCreate and
    // OnRestoreDevice. Null (and nothing made) when the type or the group
    // does not exist.
    IEffect* CreateEffect(const std::string& type, const std::string& name,
                          const std::string& group, double start, double end, int layer);

    // [SECTION] meshes
    // "Already exists." (caption "Error") and null for a name in use. Either
    // way the result becomes the selected mesh.
    CLumoMesh* CreateMesh(const std::string& name);
    CLumoMesh* FindMesh(std::string_view name) const;
    // Selects the mesh (none, with a debug line, if there is no such mesh).
    CLumoMesh* SetMesh(std::string_view name);
    CLumoMesh* GetSelectedMesh() const { return m_SelectedMesh; }
    // Appends a new modifier of a registered type; null if the mesh or the
    // type does not exist.
    IMeshModifier* AddMeshModifier(std::string_view mesh, const std::string& type);
    IMeshModifier* GetMeshModifier(std::string_view mesh, std::size_t index) const;
    // False if the mesh or that modifier does not exist.
    bool RemoveMeshModifier(std::string_view mesh, std::size_t index);

    // [SECTION] textures
    // "Already exists." (caption "Error") and null for a name in use.
    CTexture* CreateTexture(const std::string& name);
    // A texture "T" + path without its last four characters with one file
    // modifier for path; "already exists" (caption "error") and the existing
    // texture if path is already a texture of its own.
    CTexture* ImportTexture(const std::string& path);
    // The oldest texture with this name, or a shared empty texture.
    CTexture& FindTexture(std::string_view name) const { return FindTextureInList(name); }
    CTexture* FindRegisteredTexture(std::string_view name) const;
    ITextureModifier* AddTextureModifier(std::string_view texture, const std::string& type);
    ITextureModifier* GetTextureModifier(std::string_view texture, std::size_t index) const;

    // [SECTION] operate modifiers and curves
    // "Already exists or no type selected" (empty caption) and null when the
    // name is taken or the type does not exist.
    ILumoModifier* CreateOperateModifier(const std::string& type, const std::string& name);
    ILumoModifier* FindOperateModifier(std::string_view name) const;
    // Null when the name is taken.
    CCurve* CreateCurve(const std::string& name);
    CCurve* FindCurve(std::string_view name) const;

    // [SECTION] registry walks, in ascending name order
    const TRegistry<CLumoMesh>& GetMeshes() const { return m_Meshes; }
    const TRegistry<CTexture>& GetTextures() const { return m_Textures; }
    const TRegistry<ILumoModifier>& GetOperateModifiers() const { return m_OperateModifiers; }
    const TRegistry<CCurve>& GetCurves() const { return m_Curves; }
    template <typename T>
    static void Walk(const TRegistry<T>& registry,
                     Orka::Patterns::CCallback<std::pair<std::string, T*>>& callback)
    {
        Orka::Patterns::ForEachEntry(registry, callback);
    }

    // [SECTION] demo file
    // Replaces the file at path by the document through CAtomicFile: a failed
    // save keeps the previous file and is reported with a message giving the
    // system's reason. False on failure. A save whose folder could not be
    // flushed afterwards is a save, with a warning message.
    bool SaveDemo(const std::filesystem::path& path);
    // Replaces the document by the file's content (see ELoadResult); what was
    // read before a stop stays in the document. Only a regular file of at most
    // DemoFileLimit bytes is read; anything else is refused with a message.
    ELoadResult LoadDemo(const std::filesystem::path& path);
    // The same from a block of memory (fuzzing, benchmarks).
    ELoadResult LoadDemo(const void* data, std::size_t size);
    // The file's bytes for this document.
    bool WriteDemo(Orka::Objects::CArchiveWriter& out) const;
    // source names the file in the message about a damaged one.
    ELoadResult ReadDemo(Orka::Objects::CArchiveReader& in, std::string_view source = {});

    // [SECTION] playback
    // Clears the per-frame results of every mesh's modifiers.
    void ResetMeshModifiers();
    // Runs the first group "main" at the time; nothing without one.
    void RunDemo(double time);
    // True when the document has a group "main" whose length is less than
    // the time: the demo has ended.
    bool IsDemoOver(double time) const;

    // The demo time in seconds; curves and modifiers read it (GetDemoTime).
    double m_DemoTime = 0.0;

private:
    friend class CDemoFileReader;

    IDocumentEditor& Editor() { return m_Editor ? *m_Editor : m_NoEditor; }
    void ReplaceDocument();
    void FinishLoad();
    void EnterNamed(const std::string& name, Orka::Patterns::CParametrizable* object);
    IEffect* AdoptEffect(IEffect* effect);

    std::unique_ptr<CDemo> m_Demo;
    TRegistry<CLumoMesh> m_Meshes;
    TRegistry<CTexture> m_Textures;
    TRegistry<ILumoModifier> m_OperateModifiers;
    TRegistry<CCurve> m_Curves;
    CLumoMesh* m_SelectedMesh = nullptr;
    IDocumentEditor* m_Editor = nullptr;
    IDocumentEditor m_NoEditor;

    // Everything the document made, in the order made.
    std::vector<std::unique_ptr<IEffect, SEffectDeleter>> m_OwnedEffects;
    std::vector<std::unique_ptr<ILumoModifier>> m_OwnedOperateModifiers;
    std::vector<std::unique_ptr<CCurve>> m_OwnedCurves;
    std::vector<std::unique_ptr<CLumoMesh>> m_OwnedMeshes;
    std::vector<std::unique_ptr<CTexture>> m_OwnedTextures;
    std::vector<std::unique_ptr<IMeshModifier>> m_RemovedMeshModifiers;
    std::vector<std::unique_ptr<CDemo>> m_ReplacedDemos;
    std::vector<std::unique_ptr<CGroup>> m_ReplacedGroups;
};

// The current document (the most recently constructed one still alive), or null.
CDocument* GetDocument();
// Its demo time, or 0 without a document.
double GetDemoTime();

} // namespace Lumo
