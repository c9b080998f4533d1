#pragma once
// What the document tells the editor after it changed: the editor's lists and
// its image browser are refilled through these hooks. The defaults do
// nothing, so a document without an editor (the player, tests) just skips
// them.

namespace Lumo
{

class CGroup;
class CTexture;

class IDocumentEditor
{
public:
    virtual ~IDocumentEditor() = default;

    virtual void RefreshGroupList() {}
    virtual void RefreshMeshList() {}
    virtual void RefreshMeshModifierList() {}
    virtual void RefreshOperateModifierList() {}
    virtual void RefreshCurveList() {}
    virtual void RefreshTextureModifierList() {}
    // The image browser: one thumbnail more, or all thumbnails anew.
    virtual void AddTextureThumbnail(CTexture& /*texture*/) {}
    virtual void RefreshImageBrowser() {}
    // After a demo file was read (also when the read stopped early): hide the
    // main panel and show this group (the document's "main", may be null) in
    // the group editor. The list refreshes follow as separate calls.
    virtual void ShowLoadedDemo(CGroup* /*main*/) {}
};

} // namespace Lumo
