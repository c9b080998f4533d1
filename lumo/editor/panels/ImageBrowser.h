#pragma once
// The image browser: every document texture as a small picture with its
// name on a grid, clipped to the browser; a click on one picks its texture,
// whose modifiers the Textures page then lists. Thumbnails are made through
// a builder, so the thumbnail class can be exchanged; they are the browser's
// children. Textures are not owned.

#include "orka/gui/Controls.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/RegisteredName.h"

#include <functional>
#include <string>

namespace Lumo
{

class CTexture;

// Shows one document texture: the result of its modifier chain, drawn at
// each frame, with the texture's name below.
class CThumbnail : public Orka::Gui::CControl
{
public:
    ORKA_REGISTERED_NAME("Lumo::CThumbnail");
    CThumbnail() : CControl({}) {}
    void Draw() override;

    CTexture* m_DemoTexture = nullptr;
};

// The thumbnail that reacts to clicks: a click inside it picks its texture.
class CMyThumbnail : public CThumbnail
{
public:
    ORKA_REGISTERED_NAME("Lumo::CMyThumbnail");
    void OnLButtonDown(float x, float y) override;
};

// A control that also listens (to its thumbnails), as a panel does.
class CImageBrowser : public Orka::Gui::Controls::CPanel
{
public:
    // The builder is not owned and must outlive the browser.
    CImageBrowser(const Orka::Gui::TRect& placement,
                  Orka::Patterns::IBuilder<CThumbnail>* thumbnails);

    // Adds a thumbnail and lays every thumbnail out on the grid again (which
    // undoes any scrolling).
    void AddThumbnail(CTexture* texture, const std::string& name);
    // Deletes every thumbnail; the picked texture stays picked.
    void Clear() override;
    // Every thumbnail 0.044 up or down.
    void ScrollUp();
    void ScrollDown();

    CTexture* GetSelectedTexture() const { return m_SelectedTexture; }
    // Picks a texture; then tells whoever listens for picks.
    void PickTexture(CTexture* texture);
    // Called after every click on a thumbnail (the editor refills the
    // texture's modifier list).
    std::function<void()> m_OnPick;

private:
    void Layout();
    void Scroll(float dy);

    CTexture* m_SelectedTexture = nullptr;
    Orka::Patterns::IBuilder<CThumbnail>* m_Thumbnails;
};

} // namespace Lumo
