// Changing the effects of the demo in hand in place, from two of its file
// forms that differ only in some effects' times, tracks or parameters: the
// undo history's quick path for the commonest steps (a box moved or resized,
// a parameter typed), which would otherwise read the whole demo back.

#include "lumo/document/Document.h"
#include "orka/objects/Archive.h"

#include <string_view>
#include <vector>

namespace Lumo
{
namespace
{

using Orka::Objects::CArchiveReader;

bool SkipText(CArchiveReader& in, std::uint32_t* length = nullptr)
{
    std::uint32_t n = 0;
    if (!Orka::Objects::ReadUInt32(in, n) || !in.Skip(n))
        return false;
    if (length != nullptr)
        *length = n;
    return true;
}

// A parameter block: the aggregations float, int, bool, text and vector,
// each a count and per record three texts, a flag and, for a constant, its
// value.
bool SkipParameters(CArchiveReader& in)
{
    constexpr std::uint32_t kValueBytes[] = {4, 4, 1, 0, 12}; // 0: a text
    for (int kind = 0; kind < 5; ++kind)
    {
        std::uint32_t count = 0;
        if (!Orka::Objects::ReadUInt32(in, count))
            return false;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::uint32_t object = 0, variable = 0;
            bool computed = false;
            if (!SkipText(in) || !SkipText(in, &object) || !SkipText(in, &variable) ||
                !Orka::Objects::ReadFlag(in, computed))
                return false;
            if (computed || object != 0 || variable != 0)
                continue;
            if (kind == 3 ? !SkipText(in) : !in.Skip(kValueBytes[kind]))
                return false;
        }
    }
    return true;
}

struct SEffectRecord
{
    std::size_t begin = 0;
    std::size_t identityEnd = 0; // after its type and name
    std::size_t end = 0;
};

// The file form cut into the parts that must stay as they are (the name,
// the group headers, everything after the groups) and the effect records.
struct SScan
{
    std::vector<std::string_view> fixed;
    std::vector<SEffectRecord> effects;
};

bool Scan(std::string_view data, SScan& scan)
{
    CArchiveReader in(data.data(), data.size());
    const auto at = [&] { return data.size() - static_cast<std::size_t>(in.Remaining()); };
    std::size_t fixedBegin = 0;
    std::uint32_t groups = 0;
    if (!SkipText(in) || !Orka::Objects::ReadUInt32(in, groups))
        return false;
    for (std::uint32_t g = 0; g < groups; ++g)
    {
        std::uint32_t effects = 0;
        if (!SkipText(in) || !SkipText(in) || !in.Skip(8) ||
            !Orka::Objects::ReadUInt32(in, effects))
            return false;
        for (std::uint32_t e = 0; e < effects; ++e)
        {
            SEffectRecord record;
            record.begin = at();
            scan.fixed.push_back(data.substr(fixedBegin, record.begin - fixedBegin));
            if (!SkipText(in) || !SkipText(in))
                return false;
            record.identityEnd = at();
            if (!in.Skip(12) || !SkipParameters(in))
                return false;
            record.end = fixedBegin = at();
            scan.effects.push_back(record);
        }
    }
    scan.fixed.push_back(data.substr(fixedBegin));
    return true;
}

} // namespace

bool CDocument::PatchEffects(std::string_view current, std::string_view target)
{
    SScan from, to;
    if (!Scan(current, from) || !Scan(target, to) || from.fixed != to.fixed ||
        from.effects.size() != to.effects.size())
        return false;
    std::vector<IEffect*> effects;
    for (const auto& group : m_Content->demo->GetGroups())
        effects.insert(effects.end(), group->m_Effects.begin(), group->m_Effects.end());
    if (effects.size() != to.effects.size())
        return false;
    const auto record = [](std::string_view data, const SEffectRecord& r)
    { return data.substr(r.begin, r.end - r.begin); };
    for (std::size_t i = 0; i < effects.size(); ++i)
    {
        const SEffectRecord& a = from.effects[i];
        const SEffectRecord& b = to.effects[i];
        if (current.substr(a.begin, a.identityEnd - a.begin) !=
            target.substr(b.begin, b.identityEnd - b.begin))
            return false; // another effect there: not a change in place
        if (record(current, a) == record(target, b))
            continue;
        CArchiveReader in(target.data() + b.identityEnd, b.end - b.identityEnd);
        float start = 0.0f, end = 0.0f;
        std::int32_t layer = 0;
        if (!Orka::Objects::ReadFloat(in, start) || !Orka::Objects::ReadFloat(in, end) ||
            !Orka::Objects::ReadInt32(in, layer) || !effects[i]->ReadParameters(in))
            return false;
        IEffect& effect = *effects[i];
        effect.m_Start = start;
        effect.m_End = end;
        effect.m_Layer = layer;
        // The effect must now write the target's record exactly (a record
        // read over a binding, for one, would not).
        std::string bytes;
        Orka::Objects::CArchiveWriter out(bytes);
        using namespace Orka::Objects;
        if (!WriteText(out, effect.m_TypeName) || !WriteText(out, effect.m_Name) ||
            !WriteFloat(out, static_cast<float>(effect.m_Start)) ||
            !WriteFloat(out, static_cast<float>(effect.m_End)) ||
            !WriteInt32(out, effect.m_Layer) || !effect.WriteParameters(out) ||
            bytes != record(target, b))
            return false;
    }
    return true;
}

} // namespace Lumo
