#pragma once
// What the document tells the editor after it changed: the editor's lists and
// its image browser are refilled through these hooks. The defaults do
// nothing (messages go to a message box), so a document without an editor
// (the player, tests) just skips them.

#include "orka/system/MessageBox.h"

#include <string_view>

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
    // After a demo file was read: hide the main panel and show this group (the document's "main",
    // may be null) in the group editor. The list refreshes follow as separate calls.
    virtual void ShowLoadedDemo(CGroup* /*main*/) {}
    // The demo in hand is about to be freed (a load replaces it): drop every
    // pointer to its objects (selection, current owner and parameter, boxes,
    // thumbnails, the shown group and curve).
    virtual void ForgetDocumentObjects() {}
    // A message for the user, such as why a file was refused.
    virtual void ShowMessage(std::string_view caption, std::string_view text)
    {
        Orka::ShowMessageBox(caption, text);
    }
};

} // namespace Lumo
