#pragma once
// The editor window as the undo history and the document commands see it:
// its panels, its current objects and the messages it shows. The window
// implements it; the history restores the view through it and never
// reaches the application.

#include "lumo/editor/panels/PanelContext.h"

#include <string_view>

namespace Orka::Gui
{
class CControl;
}
namespace Orka::Patterns
{
class IVariableDescription;
}

namespace Lumo
{

class CCurveEditor;
class CGroupEditor;
class CImageBrowser;
class CLumoMesh;

class IEditedWindow : public IPanelWindow
{
public:
    virtual CGroupEditor* GetGroupEditor() const = 0;
    virtual CCurveEditor* GetCurveEditor() const = 0;
    virtual CImageBrowser* GetImageBrowser() const = 0;
    virtual Orka::Gui::CControl* GetFilePanel() const = 0;
    virtual Orka::Gui::Controls::CList* GetTextureModifiers() const = 0;
    virtual Orka::Gui::Controls::CList* GetOperateModifiers() const = 0;

    virtual Orka::Patterns::CParametrizable* GetParameterOwner() const = 0;
    virtual Orka::Patterns::IVariableDescription* GetCurrentParameter() const = 0;
    virtual IEffect* GetCurrentEffect() const = 0;
    virtual CLumoMesh* GetCurrentMesh() const = 0;
    // Makes the mesh current and lists its modifiers.
    virtual void SetCurrentMesh(CLumoMesh* mesh) = 0;
    // Chooses the current owner's parameter of that name, leaving the text
    // box alone.
    virtual void ChooseParameter(const std::string& name) = 0;
    virtual void RefreshTextureModifierList() = 0;
    // The current effect's times in the Start and End boxes, not applied back.
    virtual void RefreshTimes() = 0;

    // Saves to the file named in the File panel's save box; false (with the
    // message shown) when the save failed.
    virtual bool SaveDemo() = 0;
    // Shows the message in the title notice and in a message box.
    virtual void ShowMessage(std::string_view caption, std::string_view text) = 0;
};

} // namespace Lumo
