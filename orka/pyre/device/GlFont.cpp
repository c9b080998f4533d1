// The screen font: a face found through fontconfig, rendered by FreeType into
// a glyph atlas texture (white, coverage in alpha) and drawn as textured
// quads through the device in one colour.

#include "orka/pyre/device/GlInternal.h"
#include "orka/pyre/device/ScreenStateGuard.h"
#include "orka/system/DebugOutput.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Orka::Pyre::Device
{

namespace
{

// Text is decoded to code points, and each is looked up in a glyph cache that rasterises on first
// use into a CPU copy of the atlas. Quads built from the cached metrics go to the caller through
// AppendText or straight to the device through DrawText. The texture lags behind the CPU copy
// until GetAtlas uploads it, so GetAtlas has to be called after AppendText and before the vertices
// are drawn. A full atlas is emptied and refilled, after which vertices kept from earlier calls no
// longer match it. CreateGlFont runs Init before handing a font out, and the other methods depend
// on that.
constexpr std::uint32_t kAtlasSize = 512;
// Text beyond 65536 bytes is dropped. A sequence cut in half by the limit decodes as U+FFFD.
constexpr std::size_t kMaxTextBytes = 1u << 16;

// Decodes one UTF-8 sequence at text[pos]; invalid bytes become U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos)
{
    // Needs pos < text.size(). At least this one byte is consumed whatever it holds, which is what
    // guarantees that the callers' loops end.
    const auto c = static_cast<unsigned char>(text[pos++]);
    if (c < 0x80)
    {
        return c;
    }
    int extra = 0;
    char32_t cp = 0;
    // The lead byte gives the number of continuation bytes and the top bits. E2 82 AC starts with
    // 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
    if ((c & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = c & 0x1F;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = c & 0x0F;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = c & 0x07;
    }
    else
    {
        return 0xFFFD;
    }
    for (int i = 0; i < extra; ++i)
    {
        // The offending byte is not consumed, so it starts the next sequence: C3 41 yields U+FFFD
        // and then 'A'.
        if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80)
        {
            return 0xFFFD;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    // Four-byte sequences can encode values above the Unicode range; F4 90 80 80 gives 0x110000
    // and is replaced.
    return cp > 0x10FFFF ? 0xFFFD : cp;
}

// Path of the font file fontconfig picks for the face and weight; empty if none.
std::string FindFontFile(std::string_view face, int weight)
{
    if (!FcInit())
    {
        return {};
    }
    // Copied because fontconfig needs a terminated string, which a string_view does not promise.
    std::string family(face.empty() ? "sans-serif" : face);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has its own weight scale, hence the conversion. A weight of 0 or less means
    // regular, 400.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : 400));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch, which expects a completed pattern. The match
    // is the closest font, so a face that is not installed normally yields another one rather than
    // a failure.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    if (match)
    {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        {
            // The string belongs to the match pattern, so it is copied before the pattern is
            // destroyed.
            path = reinterpret_cast<const char*>(file);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

// Blank glyphs such as a space have zero width or height: they take no atlas room and produce no
// quad, but their Advance still moves the pen.
struct TGlyph
{
    int Left = 0, Top = 0; // bitmap offset from the pen position (top: above the baseline)
    int Width = 0, Height = 0;
    int Advance = 0; // pixels
    int AtlasX = 0, AtlasY = 0;
};

class CGlFont final : public IFont
{
public:
    explicit CGlFont(CGlDevice& device) : m_Device(device), m_Shared(device.Shared()) {}

    // The face goes first, because closing the library also destroys the faces that belong to it.
    // The null checks cover a font whose Init stopped halfway.
    ~CGlFont() override
    {
        if (m_Face)
        {
            FT_Done_Face(m_Face);
        }
        if (m_Library)
        {
            FT_Done_FreeType(m_Library);
        }
    }

    bool Init(int height, int weight, std::string_view faceName, std::string& error)
    {
        const std::string path = FindFontFile(faceName, weight);
        if (path.empty())
        {
            error = "no font file matches '" + std::string(faceName) + "'";
            return false;
        }
        if (FT_Init_FreeType(&m_Library) != 0)
        {
            error = "FreeType does not start";
            return false;
        }
        if (FT_New_Face(m_Library, path.c_str(), 0, &m_Face) != 0)
        {
            error = "cannot open font file '" + path + "'";
            return false;
        }
        // Height 0 means 16 pixels, and a negative height gives the em size directly.
        int pixels = 16;
        if (height < 0)
        {
            pixels = -height;
        }
        else if (height > 0)
        {
            // Cell height (ascender + descender) given: scale the em to fit it.
            const int cell = m_Face->ascender - m_Face->descender;
            // The descender is negative below the baseline, so subtracting it adds its depth. With
            // 2048 units per em, ascender 1900 and descender -500, the cell is 2400 and a height
            // of 24 gives 24 * 2048 / 2400 = 20.48, rounded to 20 pixels.
            pixels =
                cell > 0
                    ? std::max(1, int(std::lround(double(height) * m_Face->units_per_EM / cell)))
                    : height;
        }
        pixels = std::clamp(pixels, 1, 256);
        if (FT_Set_Pixel_Sizes(m_Face, 0, FT_UInt(pixels)) != 0)
        {
            error = "font cannot be scaled to " + std::to_string(pixels) + " pixels";
            return false;
        }
        // FreeType's scaled metrics count 64ths of a pixel; the shift turns 1216 into 19.
        m_Ascender = int(m_Face->size->metrics.ascender >> 6);
        m_LineHeight = std::max(1, int(m_Face->size->metrics.height >> 6));
        m_Atlas = m_Device.CreateTexture(kAtlasSize, kAtlasSize, EFormat::A8R8G8B8,
                                         ETextureUsage::Default);
        if (!m_Atlas)
        {
            error = "no glyph texture";
            return false;
        }
        m_Pixels.assign(std::size_t(kAtlasSize) * kAtlasSize * 4, 0);
        for (std::size_t i = 0; i < m_Pixels.size(); i += 4)
        {
            // Colour stays white across the whole atlas and glyphs write just the alpha byte, so
            // the vertex colour alone decides the text's colour.
            m_Pixels[i] = m_Pixels[i + 1] = m_Pixels[i + 2] = 255; // white, alpha 0
        }
        m_Pixels[3] = 255; // the solid texel at (0, 0); glyphs start at (1, 1)
        m_AtlasDirty = true;
        return true;
    }

    int GetLineHeight() const override { return m_LineHeight; }

    // Returns the widest line as right and the total height as bottom. Empty text still counts as
    // one line, and a trailing newline adds another. Measuring also rasterises glyphs not seen
    // before, so it can change the atlas.
    TPixelRect MeasureText(std::string_view text) override
    {
        int lines = 1, width = 0, lineWidth = 0;
        std::size_t pos = 0;
        text = text.substr(0, kMaxTextBytes);
        while (pos < text.size())
        {
            const char32_t cp = DecodeUtf8(text, pos);
            if (cp == '\n')
            {
                width = std::max(width, lineWidth);
                lineWidth = 0;
                ++lines;
                continue;
            }
            if (const TGlyph* g = Glyph(cp))
            {
                lineWidth += g->Advance;
            }
        }
        width = std::max(width, lineWidth);
        return {0, 0, width, lines * m_LineHeight};
    }

    // Adds to out without clearing it and returns the height of the whole text. The rectangle is
    // used for alignment; clipping is left to whoever draws the vertices.
    int AppendText(const TPixelRect& rect, std::string_view text, Color color, std::uint32_t format,
                   std::vector<TScreenVertex>& out) override
    {
        if (text.empty())
        {
            return 0;
        }
        text = text.substr(0, kMaxTextBytes);
        const TPixelRect size = MeasureText(text); // also puts every glyph in the atlas
        const int rectW = rect.right - rect.left, rectH = rect.bottom - rect.top;
        int y = rect.top;
        // Vertical centring wins if both flags are set. Two 16-pixel lines in a rectangle from 10
        // to 50 start at 10 + (40 - 32) / 2 = 14.
        if (format & kDtVCenter)
        {
            y = rect.top + (rectH - size.bottom) / 2;
        }
        else if (format & kDtBottom)
        {
            y = rect.bottom - size.bottom;
        }
        std::size_t pos = 0;
        // The <= gives an empty line after a trailing newline its turn, in step with the line
        // count in MeasureText. For the last line, end is text.size(), so pos passes it and the
        // loop stops.
        while (pos <= text.size())
        {
            // One line at a time, so that each can be aligned on its own.
            std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos)
            {
                end = text.size();
            }
            const std::string_view line = text.substr(pos, end - pos);
            const int lineWidth = MeasureText(line).right;
            int x = rect.left;
            if (format & kDtCenter)
            {
                x = rect.left + (rectW - lineWidth) / 2;
            }
            else if (format & kDtRight)
            {
                x = rect.right - lineWidth;
            }
            EmitLine(line, x, y + m_Ascender, color, out);
            y += m_LineHeight;
            pos = end + 1;
        }
        return size.bottom;
    }

    TexturePtr GetAtlas() override
    {
        // A failed lock leaves the flag set, so the next call tries again.
        if (m_AtlasDirty)
        {
            TLockedRect locked;
            if (m_Atlas->LockRect(locked, 0))
            {
                // One straight copy, which relies on the locked rows lying 512 * 4 = 2048 bytes
                // apart.
                std::copy(m_Pixels.begin(), m_Pixels.end(),
                          static_cast<std::uint8_t*>(locked.pBits));
                m_Atlas->UnlockRect();
                m_AtlasDirty = false;
            }
        }
        return m_Atlas;
    }

    // Half a texel in is the centre of texel (0, 0), which is opaque white, so filled shapes can
    // share the atlas with text.
    void GetSolidTexel(float& u, float& v) const override { u = v = 0.5f / float(kAtlasSize); }

    int DrawText(const TPixelRect& rect, std::string_view text, Color color,
                 std::uint32_t format) override
    {
        // m_Device is a plain reference and cannot show that the device is gone, so the shared
        // state is asked before it is used.
        if (!m_Shared->Device || text.empty())
        {
            return 0;
        }
        m_Vertices.clear();
        const int height = AppendText(rect, text, color, format, m_Vertices);
        if (m_Vertices.empty())
        {
            return height;
        }
        // Must follow AppendText, which may just have rasterised new glyphs into the CPU copy.
        GetAtlas();
        Draw(rect, format);
        return height;
    }

private:
    // The pointer stays good until the atlas restarts, which clears the map, so use it before
    // asking for another glyph. A null result means that neither the character nor U+FFFD could be
    // loaded, and it is not cached.
    const TGlyph* Glyph(char32_t cp)
    {
        auto it = m_Glyphs.find(cp);
        if (it != m_Glyphs.end())
        {
            return &it->second;
        }
        // A character the font lacks loads the font's missing-glyph shape without an error; the
        // U+FFFD fallback is for loads that fail.
        if (FT_Load_Char(m_Face, cp, FT_LOAD_RENDER) != 0)
        {
            if (cp == 0xFFFD || FT_Load_Char(m_Face, 0xFFFD, FT_LOAD_RENDER) != 0)
            {
                return nullptr;
            }
        }
        const FT_GlyphSlot slot = m_Face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        TGlyph g;
        g.Left = slot->bitmap_left;
        g.Top = slot->bitmap_top;
        g.Width = int(bitmap.width);
        g.Height = int(bitmap.rows);
        g.Advance = int(slot->advance.x >> 6);
        if (g.Width > 0 && g.Height > 0)
        {
            if (!Place(g))
            {
                // Atlas full: start a new one (glyphs already laid out this call
                // would point at stale texels, so drop them all and retry once).
                m_Glyphs.clear();
                m_ShelfX = m_ShelfY = m_ShelfHeight = 0;
                // Starts at byte 3 and steps by 4 to clear alpha alone. That also wipes the solid
                // texel, which is why it is set again afterwards.
                for (std::size_t i = 3; i < m_Pixels.size(); i += 4)
                {
                    m_Pixels[i] = 0;
                }
                m_Pixels[3] = 255;
                // With an empty atlas this fails just for a glyph too large for the texture, so
                // there is no point in trying further.
                if (!Place(g))
                {
                    return nullptr;
                }
            }
            for (int row = 0; row < g.Height; ++row)
            {
                // Rows are pitch bytes apart, which need not equal the width; one-bit bitmaps pack
                // eight pixels into a byte.
                const unsigned char* src = bitmap.buffer + row * bitmap.pitch;
                for (int col = 0; col < g.Width; ++col)
                {
                    const std::size_t i =
                        (std::size_t(g.AtlasY + row) * kAtlasSize + std::size_t(g.AtlasX + col)) *
                        4;
                    std::uint8_t value = 0;
                    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                    {
                        value = src[col];
                    }
                    else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    {
                        // The leftmost pixel is the highest bit: column 10 is read from byte 1
                        // with mask 0x20.
                        value = (src[col / 8] & (0x80 >> (col % 8))) ? 255 : 0;
                    }
                    m_Pixels[i + 3] = value;
                }
            }
            m_AtlasDirty = true;
        }
        return &m_Glyphs.emplace(cp, g).first->second;
    }

    // Shelf packing with one texel of space around each glyph.
    bool Place(TGlyph& g)
    {
        // Glyphs fill a shelf from left to right. Two of 10 by 12 texels land at (1, 1) and (12,
        // 1), leaving column 11 empty, so that filtering does not pick up a neighbour.
        const int w = g.Width + 1, h = g.Height + 1;
        if (w >= int(kAtlasSize) || h >= int(kAtlasSize))
        {
            return false;
        }
        // A new shelf begins below the tallest glyph of the previous one.
        if (m_ShelfX + w >= int(kAtlasSize))
        {
            m_ShelfX = 0;
            m_ShelfY += m_ShelfHeight;
            m_ShelfHeight = 0;
        }
        if (m_ShelfY + h >= int(kAtlasSize))
        {
            return false;
        }
        g.AtlasX = m_ShelfX + 1;
        g.AtlasY = m_ShelfY + 1;
        m_ShelfX += w;
        m_ShelfHeight = std::max(m_ShelfHeight, h);
        return true;
    }

    void EmitLine(std::string_view line, int x, int baseline, Color color,
                  std::vector<TScreenVertex>& out)
    {
        std::size_t pos = 0;
        const float inv = 1.0f / float(kAtlasSize);
        while (pos < line.size())
        {
            // A glyph that cannot be loaded is skipped without moving the pen, just as MeasureText
            // leaves it out of the width.
            const TGlyph* g = Glyph(DecodeUtf8(line, pos));
            if (!g)
            {
                continue;
            }
            if (g->Width > 0 && g->Height > 0)
            {
                // Texel edges on pixel edges: pixel centres are at integer coordinates.
                const float x0 = float(x + g->Left) - 0.5f, y0 = float(baseline - g->Top) - 0.5f;
                // One texel covers one pixel: pen 10, Left 1 and Width 8 span 10.5 to 18.5, around
                // the pixel centres 11 to 18.
                const float x1 = x0 + float(g->Width), y1 = y0 + float(g->Height);
                const float u0 = float(g->AtlasX) * inv, v0 = float(g->AtlasY) * inv;
                const float u1 = float(g->AtlasX + g->Width) * inv;
                const float v1 = float(g->AtlasY + g->Height) * inv;
                const TScreenVertex a{x0, y0, 0.0f, 1.0f, color, u0, v0};
                const TScreenVertex b{x1, y0, 0.0f, 1.0f, color, u1, v0};
                const TScreenVertex c{x1, y1, 0.0f, 1.0f, color, u1, v1};
                const TScreenVertex d{x0, y1, 0.0f, 1.0f, color, u0, v1};
                // Two triangles sharing the diagonal a-c, six vertices per glyph, to suit a
                // triangle list.
                out.insert(out.end(), {a, b, c, a, c, d});
            }
            x += g->Advance;
        }
    }

    void Draw(const TPixelRect& rect, std::uint32_t format)
    {
        IDevice& d = m_Device;
        const CScreenStateGuard guard(d);
        // Read before SetScissorRect below replaces it, as the clip rectangle may have to be
        // combined with it.
        const TPixelRect scissor = d.GetScissorRect();
        d.SetRenderState(ERenderState::AlphaBlendEnable, 1);
        d.SetRenderState(ERenderState::SrcBlend, std::uint32_t(EBlend::SrcAlpha));
        d.SetRenderState(ERenderState::DestBlend, std::uint32_t(EBlend::InvSrcAlpha));
        d.SetRenderState(ERenderState::ZEnable, 0);
        d.SetRenderState(ERenderState::CullMode, std::uint32_t(ECull::None));
        if (!(format & kDtNoClip))
        {
            TPixelRect clip = rect;
            if (guard.WasScissorTestOn())
            {
                // Text must not escape a scissor that was already active, so the two are
                // intersected: 10..110 with 50..200 leaves 50..110.
                clip.left = std::max(clip.left, scissor.left);
                clip.top = std::max(clip.top, scissor.top);
                clip.right = std::min(clip.right, scissor.right);
                clip.bottom = std::min(clip.bottom, scissor.bottom);
            }
            d.SetScissorRect(clip);
            d.SetRenderState(ERenderState::ScissorTestEnable, 1);
        }
        d.SetTexture(0, m_Atlas);
        d.SetFVF(kFvfScreen);
        // Has to be put back to Auto after the draw, or later built-in draws would keep the glyph
        // shading instead of choosing by their texture.
        m_Device.SetBuiltinShading(EBuiltinShading::Glyphs);
        d.DrawPrimitiveUP(EPrimitive::TriangleList, std::uint32_t(m_Vertices.size() / 3),
                          m_Vertices.data(), sizeof(TScreenVertex));
        m_Device.SetBuiltinShading(EBuiltinShading::Auto);
    }

    CGlDevice& m_Device;
    std::shared_ptr<TGlShared> m_Shared;
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
    int m_Ascender = 0;
    int m_LineHeight = 1;
    TexturePtr m_Atlas;
    // CPU copy of the atlas, four bytes per texel with alpha last. Glyphs are written here first,
    // and m_AtlasDirty records that the texture is behind.
    std::vector<std::uint8_t> m_Pixels;
    bool m_AtlasDirty = false;
    std::unordered_map<char32_t, TGlyph> m_Glyphs;
    // The next free position on the current shelf, the shelf's top, and the height of its tallest
    // glyph so far.
    int m_ShelfX = 0, m_ShelfY = 0, m_ShelfHeight = 0;
    std::vector<TScreenVertex> m_Vertices;
};

} // namespace

// Returns null after a debug line if Init fails; the half-built font is destroyed on the way out
// and releases whatever it had opened.
FontPtr CreateGlFont(CGlDevice& device, int height, int weight, std::string_view faceName)
{
    auto font = std::make_unique<CGlFont>(device);
    std::string error;
    if (!font->Init(height, weight, faceName, error))
    {
        Orka::DebugOutput("Error, cannot create font '" + std::string(faceName) + "': " + error +
                          "\n");
        return nullptr;
    }
    return font;
}

} // namespace Orka::Pyre::Device
