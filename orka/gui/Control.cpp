/*
 * Keeps the process-wide registry of controls and the tree built from them. Drawing, visibility
 * and device events pass down through m_Children, while mouse input, values and selections go out
 * to m_Handlers. A destructor takes its control out of the registry, the focus and the parent's
 * list before the children go. The notifying loops walk m_Handlers directly, so a callback must
 * neither add handlers to the control nor destroy it.
 */
#include "orka/gui/Control.h"

#include "orka/gui/Focus.h"
#include "orka/gui/Handler.h"
#include "orka/pyre/Pyre.h"
#include "orka/pyre/Texture.h"

#include <algorithm>

namespace Orka::Gui
{
namespace
{
std::vector<CControl*> g_Controls;
std::uint64_t g_NextSerial = 1;
std::uint64_t g_Destroyed = 0;
} // namespace

const std::vector<CControl*>& GetControlList()
{
    return g_Controls;
}

std::uint64_t GetDestroyedControlCount()
{
    return g_Destroyed;
}

// The address is only compared until it is found in the list, so a dangling pointer is not read.
// The serial then rejects a newer control at the same address.
bool IsLiveControl(const CControl* control, std::uint64_t serial)
{
    const auto it = std::find(g_Controls.begin(), g_Controls.end(), control);
    return it != g_Controls.end() && (*it)->GetSerial() == serial;
}

TRect Inset(const TRect& r, float dx, float dy)
{
    return {r.left + dx, r.right - dx, r.top + dy, r.bottom - dy};
}

CControl::CControl(const TRect& placement) : m_Placement(placement), m_Serial(g_NextSerial++)
{
    g_Controls.push_back(this);
}

CControl::~CControl()
{
    ++g_Destroyed;
    // Searched from the newest: children are deleted newest first, so a
    // panel's many boxes leave the list one step each.
    if (const auto it = std::find(g_Controls.rbegin(), g_Controls.rend(), this);
        it != g_Controls.rend())
        g_Controls.erase(std::next(it).base());
    // Otherwise the focus would keep pointing at freed memory.
    if (GetFocusControl() == this)
        SetFocusControlGlobal(nullptr);
    // A child deleted on its own leaves its parent's list here; one deleted by DeleteChildren
    // already has a null m_Parent and skips the search.
    if (m_Parent != nullptr)
        std::erase(m_Parent->m_Children, this);
    DeleteChildren();
    m_Handlers.clear();
}

void CControl::DeleteChildren()
{
    // Taken out first, so that a child's destruction never sees the list.
    std::vector<CControl*> children;
    children.swap(m_Children);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        (*it)->m_Parent = nullptr;
        (*it)->Delete();
    }
}

void CControl::Delete()
{
    delete this;
}

void CControl::Draw()
{
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre != nullptr)
    {
        // The frame is drawn without a texture; the smaller background quad then covers all but
        // its edge.
        pyre->SetSceneTexture(nullptr);
        pyre->DrawQuad(Inset(m_Placement, kFrameInsetX, kFrameInsetY),
                       GetFocusControl() == this ? 0x01FFFF00 : 0x01000000);
        pyre->SetSceneTexture(m_Texture);
        pyre->DrawQuad(Inset(m_Placement, kBackgroundInsetX, kBackgroundInsetY), 0x00FFFFFF);
    }
    for (CControl* child : m_Children)
        child->Draw();
}

void CControl::OnLButtonDown(float x, float y)
{
    for (const auto& [handler, tag] : m_Handlers)
        handler->OnLButtonDown(tag, x, y);
}

void CControl::OnLButtonUp(float x, float y)
{
    for (const auto& [handler, tag] : m_Handlers)
        handler->OnLButtonUp(tag, x, y);
}

void CControl::NotifyValue(double* value)
{
    for (const auto& [handler, tag] : m_Handlers)
        handler->OnValueChanged(tag, value);
}

void CControl::SetSelection(int index)
{
    // The handlers run before the store: GetSelection inside OnSelect still gives the old index,
    // and a selection made there is overwritten.
    for (const auto& [handler, tag] : m_Handlers)
        handler->OnSelect(tag, index);
    m_Selection = index;
}

void CControl::OnMouseMove(float x, float y)
{
    for (const auto& [handler, tag] : m_Handlers)
        handler->OnMouseMove(tag, x, y);
}

void CControl::OnRButtonDown(float x, float y)
{
    for (const auto& [handler, tag] : m_Handlers)
        handler->OnRButtonDown(tag, x, y);
}

void CControl::OnLostDevice()
{
    if (m_Texture != nullptr)
        m_Texture->OnLostDevice();
    for (CControl* child : m_Children)
        child->OnLostDevice();
}

void CControl::OnRestoreDevice()
{
    if (m_Texture != nullptr)
        m_Texture->OnRestoreDevice();
    for (CControl* child : m_Children)
        child->OnRestoreDevice();
}

void CControl::AddChild(CControl* child)
{
    child->m_Parent = this;
    child->m_Visible = m_Visible;
    // The child's own flag was set directly, so the subtree it brings along is brought into line
    // here.
    for (CControl* grandChild : child->m_Children)
        grandChild->SetVisible(m_Visible);
    m_Children.push_back(child);
}

void CControl::SetVisible(bool visible)
{
    m_Visible = visible;
    for (CControl* child : m_Children)
        child->SetVisible(visible);
}

bool CControl::Contains(float x, float y) const
{
    return m_Placement.left <= x && x < m_Placement.right && m_Placement.top <= y &&
           y < m_Placement.bottom;
}

// A child that misses the point is still searched, since its own children may lie outside its
// rectangle. Visibility plays no part.
bool CControl::HitsDescendant(float x, float y) const
{
    for (const CControl* child : m_Children)
        if (child->Contains(x, y) || child->HitsDescendant(x, y))
            return true;
    return false;
}

} // namespace Orka::Gui
