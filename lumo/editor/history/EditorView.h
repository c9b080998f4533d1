#pragma once
// What the editor shows of the document, by names and places rather than
// pointers, so that it survives the document being replaced by an undo or
// redo step: the shown group and its selected boxes, the current effect,
// mesh, texture and curve, the parameter owner with its chosen parameter,
// and whether the File panel is open. Anything the restored document no
// longer has is simply not shown.

#include <string>
#include <vector>

namespace Lumo
{

class IEditedWindow;

// Where an object of the document is: an effect (group, index in it), an
// operate modifier (name), a mesh or texture modifier (owner's key, index).
struct SObjectPlace
{
    enum class EKind
    {
        None,
        Effect,
        OperateModifier,
        MeshModifier,
        TextureModifier,
    };
    EKind kind = EKind::None;
    std::string name;
    int index = -1;
};

struct SEditorView
{
    std::string group;
    std::vector<int> selection; // indices in the shown group
    SObjectPlace effect;
    SObjectPlace owner;
    std::string parameter;
    std::string mesh;
    std::string texture;
    std::string curve;
    std::string timedCurve; // shown instead of a curve when set
    bool filePanel = false;
};

SEditorView CaptureView(const IEditedWindow& window);
void RestoreView(IEditedWindow& window, const SEditorView& view);

} // namespace Lumo
