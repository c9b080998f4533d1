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
// Ownership: the document owns its content (DocumentContent.h), every
// object made for the demo in hand. A demo load reads the file into a new
// content and replaces the one in hand only when the whole file was read;
// the editor is then told to drop what it holds of the old one, and the old
// content is freed.

#include "lumo/document/Demo.h"
#include "lumo/document/DocumentContent.h"
#include "lumo/document/DocumentEditor.h"
#include "lumo/document/Effect.h"
#include "lumo/document/EvaluationContext.h"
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
class CTimedCurve;
class CLumoMesh;
class ILumoModifier;
class IMeshModifier;
class ITextureModifier;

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
    // A message for the user: through the editor when there is one (it shows
    // it where the user looks), otherwise a message box.
    void ShowMessage(std::string_view caption, std::string_view text);

    // [SECTION] groups and effects
    CDemo& GetDemo() { return *m_Content->demo; }
    const CDemo& GetDemo() const { return *m_Content->demo; }
    // "Already exists" (empty caption) and null for a name in use; otherwise
    // a new group of 60 seconds at the end of the demo.
    CGroup* CreateGroup(const std::string& name);
    CGroup* FindGroup(std::string_view name) const { return m_Content->demo->FindGroup(name); }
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
    CLumoMesh* GetSelectedMesh() const { return m_Content->selectedMesh; }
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
    // The registered texture whose only modifier loads the file path, or null.
    CTexture* FindFileTexture(std::string_view path) const;
    ITextureModifier* AddTextureModifier(std::string_view texture, const std::string& type);
    ITextureModifier* GetTextureModifier(std::string_view texture, std::size_t index) const;
    // False if the texture or that modifier does not exist.
    bool RemoveTextureModifier(std::string_view texture, std::size_t index);

    // [SECTION] operate modifiers and curves
    // "Already exists or no type selected" (empty caption) and null when the
    // name is taken or the type does not exist.
    ILumoModifier* CreateOperateModifier(const std::string& type, const std::string& name);
    ILumoModifier* FindOperateModifier(std::string_view name) const;
    // Takes the operate modifier out of the registry and NamedObjects (what
    // refers to it by name finds nothing then); false if there is none.
    bool RemoveOperateModifier(std::string_view name);
    // Null when a curve or a timed-key curve has the name.
    CCurve* CreateCurve(const std::string& name);
    CCurve* FindCurve(std::string_view name) const;
    // A new timed-key curve; null when the name is in use (IsNameInUse).
    CTimedCurve* CreateTimedCurve(const std::string& name);
    CTimedCurve* FindTimedCurve(std::string_view name) const;

    // [SECTION] tempo
    const STempo& GetTempo() const { return m_Content->tempo; }
    // False (and nothing changed) for a tempo IsValidTempo refuses.
    bool SetTempo(const STempo& tempo);

    // True when an object of the document goes by this name: a group, an
    // effect or anything else in NamedObjects, a mesh, a texture, an operate
    // modifier or a curve. Names the editor makes skip these.
    bool IsNameInUse(std::string_view name) const;

    // [SECTION] registry walks, in ascending name order
    const TRegistry<CLumoMesh>& GetMeshes() const { return m_Content->meshes; }
    const TRegistry<CTexture>& GetTextures() const { return m_Content->textures; }
    const TRegistry<ILumoModifier>& GetOperateModifiers() const
    {
        return m_Content->operateModifiers;
    }
    const TRegistry<CCurve>& GetCurves() const { return m_Content->curves; }
    const TRegistry<CTimedCurve>& GetTimedCurves() const { return m_Content->timedCurves; }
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
    // With m_KeptVersions above 0, the file replaced is kept first as an
    // earlier version (WorkFolder.h), the newest that many.
    bool SaveDemo(const std::filesystem::path& path);
    // Reads the file into a new content and, only when the whole file was
    // read, replaces the content in hand by it (the old one is freed);
    // otherwise says why (`file: reason`) and keeps everything as it was.
    // Only a regular file of at most DemoFileLimit bytes is read.
    ELoadResult LoadDemo(const std::filesystem::path& path);
    // Replaces the demo in hand by a new one: the group "main" and empty
    // registries, as a new document has.
    void NewDemo();
    // The same from a block of memory (fuzzing, benchmarks, undo steps).
    ELoadResult LoadDemo(const void* data, std::size_t size);
    // Given the file form of the demo in hand (current) and another form
    // (target) that differs from it only in effects' times, tracks and
    // parameters, changes those effects in place so that the document
    // writes target. False when the two differ otherwise (nothing to rely
    // on then: read target whole).
    bool PatchEffects(std::string_view current, std::string_view target);
    // The file's bytes for this document.
    bool WriteDemo(Orka::Objects::CArchiveWriter& out) const;
    // source names the file in the message about a refused one.
    ELoadResult ReadDemo(Orka::Objects::CArchiveReader& in, std::string_view source = {});

    // [SECTION] playback
    // Clears the per-frame results of every mesh's modifiers.
    void ResetMeshModifiers();
    // Hands the demo time to the evaluation context, then runs the first
    // group "main" at it; nothing runs without one.
    void RunDemo(double time);
    // The context the document's objects read the demo time from.
    EvaluationContextPtr GetEvaluationContext() const { return m_Evaluation; }
    // The demo time values are read at outside a frame (a tool, or a test
    // that reads values without running the demo).
    void SetDemoTime(double time) { m_Evaluation->demoTime = time; }
    // True when the document has a group "main" whose length is less than
    // the time: the demo has ended.
    bool IsDemoOver(double time) const;

    // How many files replaced by SaveDemo stay as earlier versions (the
    // editor keeps some; 0 keeps none).
    std::size_t m_KeptVersions = 0;

private:
    IDocumentEditor& Editor() { return m_Editor ? *m_Editor : m_NoEditor; }
    // Makes the content the one in hand: the editor drops what it holds of
    // the old one, which is freed, then the new one is shown.
    void ReplaceContent(std::unique_ptr<SDocumentContent> content);

    std::shared_ptr<SEvaluationContext> m_Evaluation = std::make_shared<SEvaluationContext>();
    std::unique_ptr<SDocumentContent> m_Content;
    IDocumentEditor* m_Editor = nullptr;
    IDocumentEditor m_NoEditor;
};

// The current document (the most recently constructed one still alive), or null.
CDocument* GetDocument();

} // namespace Lumo
