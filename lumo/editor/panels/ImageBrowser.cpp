/*
 * Fills a panel with texture thumbnails and reports which one was clicked. AddThumbnail builds a
 * child and lays out the whole grid; scrolling then shifts the children's placements directly. A
 * click goes from the thumbnail to its parent browser, which stores the texture and calls the
 * listener.
 */
#include "lumo/editor/panels/ImageBrowser.h"

#include "lumo/document/Texture.h"
#include "lumo/editor/panels/ThumbnailGrid.h"
#include "orka/pyre/Pyre.h"

#include <cstddef>
#include <vector>

namespace Lumo
{

void CThumbnail::Draw()
{
    Orka::Pyre::CPyre* pyre = Orka::Pyre::GetPyre();
    if (pyre == nullptr)
        return;
    if (m_Parent != nullptr)
        pyre->SetScissor(m_Parent->m_Placement);
    // Fetched anew at each draw, so a changed result shows without rebuilding the thumbnail.
    m_Texture = m_DemoTexture != nullptr ? m_DemoTexture->GetTexture() : nullptr;
    CControl::Draw();
    if (m_DemoTexture != nullptr)
        pyre->DrawText({m_Placement.left, m_Placement.right, m_Placement.top + 0.025f,
                        m_Placement.bottom + 0.025f},
                       m_DemoTexture->m_Name, 0xFF000000);
    // Back to the full screen, or whatever is drawn next would stay clipped to the browser.
    pyre->SetScissor({0.0f, 1.0f, 0.0f, 1.0f});
}

void CMyThumbnail::OnLButtonDown(float x, float y)
{
    auto* browser = dynamic_cast<CImageBrowser*>(m_Parent);
    if (browser == nullptr)
        return;
    // A click outside picks the current texture again, so the selection stays but m_OnPick still
    // runs.
    browser->PickTexture(Contains(x, y) ? m_DemoTexture : browser->GetSelectedTexture());
}

CImageBrowser::CImageBrowser(const Orka::Gui::TRect& placement,
                             Orka::Patterns::IBuilder<CThumbnail>* thumbnails)
    : CPanel(placement), m_Thumbnails(thumbnails)
{
}

void CImageBrowser::AddThumbnail(CTexture* texture, const std::string& name)
{
    CThumbnail* thumbnail = m_Thumbnails != nullptr ? m_Thumbnails->Create() : nullptr;
    if (thumbnail == nullptr)
        return;
    thumbnail->m_DemoTexture = texture;
    thumbnail->m_Name = name;
    // Must come before Layout, which makes one place per child.
    AddChild(thumbnail);
    Layout();
}

void CImageBrowser::Layout()
{
    const std::vector<Orka::Gui::TRect> places =
        LayoutThumbnailGrid(m_Placement, m_Children.size());
    for (std::size_t i = 0; i < places.size(); ++i)
        m_Children[i]->m_Placement = places[i];
}

void CImageBrowser::Clear()
{
    DeleteChildren();
}

void CImageBrowser::Scroll(float dy)
{
    for (CControl* child : m_Children)
        child->m_Placement = ScrollThumbnail(child->m_Placement, dy);
}

void CImageBrowser::ScrollUp()
{
    Scroll(-kThumbnailScrollStep);
}

void CImageBrowser::ScrollDown()
{
    Scroll(kThumbnailScrollStep);
}

void CImageBrowser::PickTexture(CTexture* texture)
{
    // Set before the call, so that the listener already sees the new texture.
    m_SelectedTexture = texture;
    if (m_OnPick)
        m_OnPick();
}

} // namespace Lumo
