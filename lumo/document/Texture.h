#pragma once
// A named document texture: a chain of texture modifiers whose result is an
// engine texture. Every document texture is also in one process-wide list in
// construction order, which FindTexture searches.

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orka::Pyre
{
class CTexture;
}

namespace Lumo
{

class ITextureModifier;

class CTexture
{
public:
    // Named "tex" followed by the number of textures made before it in this
    // process (0 for the first); the creator then gives it its own name.
    CTexture();
    ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // Runs the chain: each modifier's ApplyTexture on the previous result,
    // starting from the base texture. Nothing is cached.
    Orka::Pyre::CTexture* GetTexture();

    // Appends a modifier to the end of the chain; the texture owns it.
    ITextureModifier* AddModifier(std::unique_ptr<ITextureModifier> modifier);
    // The index-th modifier (from 0), or null.
    ITextureModifier* GetModifier(std::size_t index) const;
    const std::vector<std::unique_ptr<ITextureModifier>>& GetModifiers() const
    {
        return m_Modifiers;
    }
    // Takes the index-th modifier out of the chain; null if there is none.
    std::unique_ptr<ITextureModifier> RemoveModifier(std::size_t index);
    // Replaces the chain (the demo-file reader).
    void SetModifiers(std::vector<std::unique_ptr<ITextureModifier>> modifiers);

    std::string m_Name;
    // Always null: a document texture is made by its modifiers alone.
    Orka::Pyre::CTexture* m_BaseTexture = nullptr;

private:
    std::vector<std::unique_ptr<ITextureModifier>> m_Modifiers;
    // Where this texture stands in the texture list (removed in O(1)).
    std::list<CTexture*>::iterator m_ListEntry;
};

// The live document textures in construction order (a texture leaves the
// list when it is destroyed).
const std::list<CTexture*>& GetTextureList();

// The oldest live texture with this name; if there is none, one shared empty
// texture (no modifiers, no base texture), so callers always get an object.
CTexture& FindTextureInList(std::string_view name);

} // namespace Lumo
