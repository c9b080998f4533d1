#pragma once
// What an editor panel is handed instead of reaching for the application:
// the few things it asks of the window, the editing commands it starts and
// the modifier keys the window's messages leave. The window and the
// commands are set once both exist; a panel does without either while it
// is null (built alone, or before the commands).

#include "orka/gui/ModifierKeys.h"

#include <string>
#include <string_view>

namespace Orka::Gui::Controls
{
class CList;
class CTextBox;
} // namespace Orka::Gui::Controls
namespace Orka::Patterns
{
class CParametrizable;
}

namespace Lumo
{

class CDocument;
class IEffect;

// The window as its panels see it.
class IPanelWindow
{
public:
    virtual ~IPanelWindow() = default;

    // Makes the effect current; the Start and End boxes show its times.
    virtual void SetCurrentEffect(IEffect* effect) = 0;
    // Writes the two times into the Start and End boxes, which apply them.
    virtual void ShowTimes(double start, double end) = 0;
    // The object whose parameters the parameter list shows (or none).
    virtual void SetParameterOwner(Orka::Patterns::CParametrizable* owner) = 0;
    // Swaps the timeline for the curve editor, showing that timed-key curve.
    virtual void ShowTimedCurveEditor(const std::string& name) = 0;
    // The Effects page's type list and name box, where a new box's type and
    // name come from.
    virtual Orka::Gui::Controls::CList* GetEffectTypes() const = 0;
    virtual Orka::Gui::Controls::CTextBox* GetEffectName() const = 0;
    // Makes an effect of that type in the group (see CDocument::CreateEffect).
    virtual IEffect* CreateEffect(const std::string& type, const std::string& name,
                                  const std::string& group, double start, double end,
                                  int track) = 0;
    virtual CDocument& GetDocument() const = 0;
    // Shows the text in the title notice only (empty: clears it).
    virtual void ShowNotice(std::string_view text) = 0;
};

// The editing commands a panel starts.
class IPanelCommands
{
public:
    virtual ~IPanelCommands() = default;
    // Removes every selected effect from the shown group, as one undo step.
    virtual bool DeleteSelection() = 0;
};

struct SPanelContext
{
    explicit SPanelContext(const Orka::Gui::CModifierKeys& modifierKeys) : keys(modifierKeys) {}

    IPanelWindow* window = nullptr;
    IPanelCommands* commands = nullptr;
    const Orka::Gui::CModifierKeys& keys;
};

} // namespace Lumo
