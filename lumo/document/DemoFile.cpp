// The demo file: no header, no magic, no version; all values little-endian.
//   1. demo name (text)
//   2. groups: count, then per group "CGroup", name, length (double), effect
//      count and per effect: type, name, start and end (floats), layer
//      (int32), parameter block
//   3. operate modifiers: count, then per registry entry in name order: type,
//      name, parameter block. Two more record types share this section, so
//      that a demo without them is written exactly as before and a build that
//      does not know them refuses the file as a whole (an unknown type):
//      - the tempo, only when set, first: type "Lumo::CTempo", name "Tempo",
//        float "bpm", int "beatsPerBar" and "subdivision", and int
//        "rowsPerBeat" only when it is not 8 (a build that does not know it
//        reads the rest of the tempo and ignores it);
//      - timed-key curves, last, in name order: type "Lumo::CTimedCurve", the
//        curve's name, int "components", text "keys" (EncodeTimedKeys).
//   4. meshes and 5. textures: count, then per registry entry in name order:
//      key, own name, modifier count and per modifier: type, parameter block
//   6. curves: count, then per entry: key, key array (12 bytes per key),
//      start and end (doubles), scale (float)
// A parameter block is the five aggregations float, int, bool, text, vector.

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/document/WorkFolder.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/objects/Archive.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/NamedObjects.h"
#include "orka/patterns/Serializer.h"
#include "orka/system/AtomicFile.h"
#include "orka/system/FileAccess.h"

#include <algorithm>
#include <fmt/format.h>
#include <vector>

namespace Lumo
{
namespace
{
using Orka::Objects::CArchiveReader;
using Orka::Objects::CArchiveWriter;
using Vector = Orka::Math::TVector3<float>;

constexpr std::string_view kGroupType = "CGroup";
constexpr std::string_view kGroupDisplayName = "class Lumo::CGroup";
constexpr std::string_view kEffectDisplayName = "class Lumo::IEffect";
constexpr std::string_view kTextureModifierDisplayName = "class Lumo::ITextureModifier";
constexpr std::string_view kMeshModifierDisplayName = "class Lumo::IMeshModifier";

// The fewest bytes each record can take, for checking counts against the
// bytes left before anything is made: texts take 4 bytes at least, a
// parameter block 5 counts.
constexpr std::uint64_t kMinParameterBlock = 5 * 4;
constexpr std::uint64_t kMinGroup = 4 + 4 + 8 + 4;
constexpr std::uint64_t kMinEffect = 4 + 4 + 4 + 4 + 4 + kMinParameterBlock;
constexpr std::uint64_t kMinOperateModifier = 4 + 4 + kMinParameterBlock;
constexpr std::uint64_t kMinChainOwner = 4 + 4 + 4;
constexpr std::uint64_t kMinChainModifier = 4 + kMinParameterBlock;
constexpr std::uint64_t kMinCurve = 4 + 4 + 8 + 8 + 4;

constexpr std::string_view kTempoType = "Lumo::CTempo";
constexpr std::string_view kTempoName = "Tempo";
constexpr std::string_view kTimedCurveType = "Lumo::CTimedCurve";

// The parameter blocks of the tempo and timed-curve records, built from the
// values and read back into them.
bool WriteTempo(CArchiveWriter& out, const STempo& tempo)
{
    Orka::Patterns::CParametrizable block;
    block.Add("bpm", tempo.bpm);
    block.Add("beatsPerBar", tempo.beatsPerBar);
    block.Add("subdivision", tempo.subdivision);
    if (tempo.rowsPerBeat != STempo::kDefaultRowsPerBeat)
        block.Add("rowsPerBeat", tempo.rowsPerBeat);
    return Orka::Objects::WriteText(out, kTempoType) && Orka::Objects::WriteText(out, kTempoName) &&
           block.WriteParameters(out);
}

bool WriteTimedCurve(CArchiveWriter& out, const std::string& name, const CTimedCurve& curve)
{
    Orka::Patterns::CParametrizable block;
    block.Add("components", curve.GetComponents());
    block.Add<std::string>("keys", EncodeTimedKeys(curve.GetKeys(), curve.GetComponents()));
    return Orka::Objects::WriteText(out, kTimedCurveType) && Orka::Objects::WriteText(out, name) &&
           block.WriteParameters(out);
}

template <typename Modifier>
bool WriteChain(CArchiveWriter& out, const std::vector<std::unique_ptr<Modifier>>& chain,
                std::string_view displayName)
{
    // Tagged with the registered name, not the name shown in the editor.
    return Orka::Objects::WritePointerArray(
        out, chain, displayName, [](const Modifier& m) { return m.m_TypeName; },
        [](CArchiveWriter& o, const Modifier& m) { return m.WriteParameters(o); });
}
} // namespace

// [SECTION] writing

bool CDocument::WriteDemo(CArchiveWriter& out) const
{
    using namespace Orka::Objects;
    const SDocumentContent& content = *m_Content;
    if (!WriteText(out, content.demo->m_Name))
        return false;

    const bool groupsWritten = WritePointerArray(
        out, content.demo->GetGroups(), kGroupDisplayName,
        [](const CGroup&) { return std::string(kGroupType); },
        [](CArchiveWriter& o, const CGroup& group)
        {
            if (!WriteText(o, group.m_Name) || !WriteDouble(o, group.m_Length))
                return false;
            return WritePointerArray(
                o, group.m_Effects, kEffectDisplayName,
                [](const IEffect& e) { return e.m_TypeName; },
                [](CArchiveWriter& w, const IEffect& e)
                {
                    return WriteText(w, e.m_Name) && WriteFloat(w, static_cast<float>(e.m_Start)) &&
                           WriteFloat(w, static_cast<float>(e.m_End)) && WriteInt32(w, e.m_Layer) &&
                           e.WriteParameters(w);
                });
        });
    if (!groupsWritten)
        return false;

    const bool tempoSet = content.tempo.IsSet();
    const std::size_t operateRecords =
        content.operateModifiers.size() + content.timedCurves.size() + (tempoSet ? 1 : 0);
    if (!WriteUInt32(out, static_cast<std::uint32_t>(operateRecords)))
        return false;
    if (tempoSet && !WriteTempo(out, content.tempo))
        return false;
    using OperateSerializer =
        Orka::Patterns::CSerializer<Orka::Patterns::IAutoRegisteredFactoryWithID<ILumoModifier>>;
    OperateSerializer::CWriteCallback writeOperate(out);
    Orka::Patterns::ForEachEntry(content.operateModifiers, writeOperate);
    if (!writeOperate.Succeeded())
        return false;
    for (const auto& [name, curve] : content.timedCurves)
        if (!WriteTimedCurve(out, name, *curve))
            return false;

    if (!WriteUInt32(out, static_cast<std::uint32_t>(content.meshes.size())))
        return false;
    for (const auto& [key, mesh] : content.meshes)
    {
        if (!WriteText(out, key) || !WriteText(out, mesh->m_Name) ||
            !WriteChain(out, mesh->GetModifiers(), kMeshModifierDisplayName))
            return false;
    }

    if (!WriteUInt32(out, static_cast<std::uint32_t>(content.textures.size())))
        return false;
    for (const auto& [key, texture] : content.textures)
    {
        if (!WriteText(out, key) || !WriteText(out, texture->m_Name) ||
            !WriteChain(out, texture->GetModifiers(), kTextureModifierDisplayName))
            return false;
    }

    if (!WriteUInt32(out, static_cast<std::uint32_t>(content.curves.size())))
        return false;
    for (const auto& [key, curve] : content.curves)
    {
        if (!WriteText(out, key) || !WriteArray(out, curve->m_Keys) ||
            !WriteDouble(out, curve->m_Start) || !WriteDouble(out, curve->m_End) ||
            !WriteFloat(out, curve->m_Scale))
            return false;
    }
    return !out.Failed();
}

bool CDocument::SaveDemo(const std::filesystem::path& path)
{
    // Built in memory first, then put in place atomically: a failed save
    // leaves the previous file as it was.
    std::string bytes;
    CArchiveWriter buffer(bytes);
    std::string error = "the document could not be written", warning;
    if (!WriteDemo(buffer))
    {
        ShowMessage("error", fmt::format("{}: {}", path.string(), error));
        return false;
    }
    // The file this save replaces stays as an earlier version (the editor's
    // saves keep some); a version that cannot be written does not stop the save.
    std::string versionError;
    const bool versionKept = KeepEarlierVersion(path, bytes, m_KeptVersions, versionError);
    const bool saved = Orka::WriteFileAtomically(path.string(), bytes, error, &warning);
    if (saved && !versionKept)
        warning +=
            (warning.empty() ? "" : "; ") + ("the replaced file could not be kept in " +
                                             VersionsFolder(path).string() + ": " + versionError);
    if (!saved)
        ShowMessage("error", fmt::format("{}: {}", path.string(), error));
    else if (!warning.empty())
        ShowMessage("warning", fmt::format("{}: saved, but {}", path.string(), warning));
    return saved;
}

// [SECTION] reading

namespace
{

// Reads the sections in order into a new content; each section only if the
// ones before it were read completely. A stop leaves the reason.
class CDemoFileReader
{
public:
    CDemoFileReader(SDocumentContent& content, CArchiveReader& in) : m_Content(content), m_In(in) {}

    ELoadResult Read()
    {
        ELoadResult result = ReadName();
        if (result == ELoadResult::Complete)
            result = ReadGroups();
        if (result == ELoadResult::Complete)
            result = ReadOperateModifiers();
        if (result == ELoadResult::Complete)
            result = ReadMeshes();
        if (result == ELoadResult::Complete)
            result = ReadTextures();
        if (result == ELoadResult::Complete)
            result = ReadCurves();
        return result;
    }

    // Why the read stopped, on one line; empty after a complete read.
    const std::string& GetReason() const { return m_Reason; }

private:
    // A read of the bytes failed: the file is damaged or truncated.
    ELoadResult Damaged()
    {
        m_Reason = "damaged demo file: " + m_In.Error();
        return ELoadResult::Damaged;
    }
    ELoadResult Stop(ELoadResult result, std::string reason)
    {
        m_Reason = std::move(reason);
        return result;
    }

    bool ReadCount(std::uint32_t& count, std::uint64_t minBytes, std::string_view what)
    {
        return m_In.ReadCount(count, minBytes, what);
    }

    ELoadResult ReadName()
    {
        return Orka::Objects::ReadText(m_In, m_Content.demo->m_Name) ? ELoadResult::Complete
                                                                     : Damaged();
    }

    ELoadResult ReadGroups()
    {
        using namespace Orka::Objects;
        // The file's groups replace the "main" the new demo was made with.
        m_Content.demo->TakeGroups();
        std::uint32_t count = 0;
        if (!ReadCount(count, kMinGroup, "groups"))
            return Damaged();
        TraceArrayOfPointers(kGroupDisplayName, count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::string_view type; // always "CGroup", not looked at
            if (!ReadTextView(m_In, type, m_Scratch))
                return Damaged();
            auto group = std::make_unique<CGroup>();
            if (!ReadText(m_In, group->m_Name) || !ReadDouble(m_In, group->m_Length))
                return Damaged();
            CGroup* added = m_Content.demo->AppendGroup(std::move(group));
            const ELoadResult result = ReadEffects(*added);
            if (result != ELoadResult::Complete)
                return result;
        }
        return ELoadResult::Complete;
    }

    ELoadResult ReadEffects(CGroup& group)
    {
        using namespace Orka::Objects;
        group.ClearEffects();
        std::uint32_t count = 0;
        if (!ReadCount(count, kMinEffect, "effects"))
            return Damaged();
        TraceArrayOfPointers(kEffectDisplayName, count);
        // The count was checked against the bytes left: room for it is
        // bounded by the file's size. The list of every effect grows at
        // least twofold, so that many small groups do not copy it each.
        auto& owned = m_Content.ownedEffects;
        if (owned.capacity() - owned.size() < count)
            owned.reserve(std::max<std::size_t>(owned.size() + count, 2 * owned.capacity()));
        group.m_Effects.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::string_view type;
            if (!ReadTextView(m_In, type, m_Scratch))
                return Damaged();
            IEffect* effect = Orka::Patterns::IBuilder<IEffect>::CreateByName(type);
            if (!effect)
                return Stop(ELoadResult::UnknownEffect,
                            fmt::format("unknown effect type \"{}\"", type));
            m_Content.ownedEffects.emplace_back(effect);
            // Before anything else of the record: the effect sees its defaults.
            effect->OnCreate();
            effect->OnRestoreDevice();
            float start = 0.0f;
            float end = 0.0f;
            std::int32_t layer = 0;
            if (!ReadText(m_In, effect->m_Name) || !ReadFloat(m_In, start) ||
                !ReadFloat(m_In, end) || !ReadInt32(m_In, layer) || !effect->ReadParameters(m_In))
                return Damaged();
            effect->m_Start = start;
            effect->m_End = end;
            effect->m_Layer = layer;
            EnterNamedObject(effect->m_Name, effect);
            group.AddEffect(effect);
        }
        return ELoadResult::Complete;
    }

    ELoadResult ReadOperateModifiers()
    {
        using namespace Orka::Objects;
        std::uint32_t count = 0;
        if (!ReadCount(count, kMinOperateModifier, "operate modifiers"))
            return Damaged();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::string type;
            std::string name;
            if (!ReadText(m_In, type) || !ReadText(m_In, name))
                return Damaged();
            if (type == kTempoType)
            {
                const ELoadResult result = ReadTempo(name);
                if (result != ELoadResult::Complete)
                    return result;
                continue;
            }
            if (m_Content.operateModifiers.contains(name) || m_Content.timedCurves.contains(name))
                return Stop(ELoadResult::Stopped,
                            fmt::format("operate modifier name \"{}\" used twice", name));
            if (type == kTimedCurveType)
            {
                const ELoadResult result = ReadTimedCurve(name);
                if (result != ELoadResult::Complete)
                    return result;
                continue;
            }
            ILumoModifier* modifier = Orka::Patterns::IBuilder<ILumoModifier>::CreateByName(type);
            if (!modifier)
                return Stop(ELoadResult::Stopped,
                            fmt::format("unknown operate modifier type \"{}\"", type));
            m_Content.ownedOperateModifiers.emplace_back(modifier);
            modifier->m_Name = name;
            m_Content.operateModifiers.emplace(name, modifier);
            if (!modifier->ReadParameters(m_In))
                return Damaged();
            EnterNamedObject(name, modifier);
        }
        return ELoadResult::Complete;
    }

    ELoadResult ReadTempo(const std::string& name)
    {
        if (name != kTempoName || m_TempoRead)
            return Stop(ELoadResult::Stopped, fmt::format("unexpected tempo record \"{}\"", name));
        m_TempoRead = true;
        Orka::Patterns::CParametrizable block;
        block.Add("rowsPerBeat", STempo::kDefaultRowsPerBeat);
        if (!block.ReadParameters(m_In))
            return Damaged();
        STempo tempo;
        tempo.rowsPerBeat = block.GetValue<int>("rowsPerBeat");
        tempo.bpm = block.GetValue<float>("bpm");
        tempo.beatsPerBar = block.GetValue<int>("beatsPerBar");
        tempo.subdivision = block.GetValue<int>("subdivision");
        if (!IsValidTempo(tempo))
            return Stop(ELoadResult::Damaged, "damaged demo file: invalid tempo");
        m_Content.tempo = tempo;
        return ELoadResult::Complete;
    }

    ELoadResult ReadTimedCurve(const std::string& name)
    {
        Orka::Patterns::CParametrizable block;
        if (!block.ReadParameters(m_In))
            return Damaged();
        const int components = block.GetValue<int>("components");
        std::vector<STimedKey> keys;
        std::string reason;
        if (!DecodeTimedKeys(block.GetValue<std::string>("keys"), components, keys, reason))
            return Stop(ELoadResult::Damaged,
                        fmt::format("damaged demo file: timed curve \"{}\": {}", name, reason));
        CTimedCurve& curve =
            *m_Content.ownedTimedCurves.emplace_back(std::make_unique<CTimedCurve>());
        curve.SetComponents(components);
        curve.SetKeys(std::move(keys));
        m_Content.timedCurves.emplace(name, &curve);
        EnterNamedObject(name, &curve);
        return ELoadResult::Complete;
    }

    template <typename Modifier>
    ELoadResult ReadChain(std::vector<std::unique_ptr<Modifier>>& chain,
                          std::string_view displayName)
    {
        using namespace Orka::Objects;
        std::uint32_t count = 0;
        if (!ReadCount(count, kMinChainModifier, displayName))
            return Damaged();
        TraceArrayOfPointers(displayName, count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::string type;
            if (!ReadText(m_In, type))
                return Damaged();
            std::unique_ptr<Modifier> modifier(
                Orka::Patterns::IBuilder<Modifier>::CreateByName(type));
            if (!modifier)
                return Stop(ELoadResult::Stopped,
                            fmt::format("unknown modifier type \"{}\"", type));
            if (!modifier->ReadParameters(m_In))
                return Damaged();
            chain.push_back(std::move(modifier));
        }
        return ELoadResult::Complete;
    }

    ELoadResult ReadMeshes()
    {
        using namespace Orka::Objects;
        std::uint32_t count = 0;
        if (!ReadCount(count, kMinChainOwner, "meshes"))
            return Damaged();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            CLumoMesh& mesh = *m_Content.ownedMeshes.emplace_back(std::make_unique<CLumoMesh>());
            std::string key;
            if (!ReadText(m_In, key) || !ReadText(m_In, mesh.m_Name))
                return Damaged();
            std::vector<std::unique_ptr<IMeshModifier>> chain;
            const ELoadResult result = ReadChain(chain, kMeshModifierDisplayName);
            for (auto& modifier : chain)
                mesh.AddModifier(std::move(modifier));
            if (result != ELoadResult::Complete)
                return result;
            mesh.Evaluate();
            m_Content.meshes.emplace(key, &mesh);
        }
        return ELoadResult::Complete;
    }

    ELoadResult ReadTextures()
    {
        using namespace Orka::Objects;
        std::uint32_t count = 0;
        if (!ReadCount(count, kMinChainOwner, "textures"))
            return Damaged();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            CTexture& texture = *m_Content.ownedTextures.emplace_back(std::make_unique<CTexture>());
            std::string key;
            if (!ReadText(m_In, key) || !ReadText(m_In, texture.m_Name))
                return Damaged();
            std::vector<std::unique_ptr<ITextureModifier>> chain;
            const ELoadResult result = ReadChain(chain, kTextureModifierDisplayName);
            texture.SetModifiers(std::move(chain));
            if (result != ELoadResult::Complete)
                return result;
            m_Content.textures.emplace(key, &texture);
        }
        return ELoadResult::Complete;
    }

    ELoadResult ReadCurves()
    {
        using namespace Orka::Objects;
        std::uint32_t count = 0;
        if (!ReadCount(count, kMinCurve, "curves"))
            return Damaged();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            CCurve& curve = *m_Content.ownedCurves.emplace_back(std::make_unique<CCurve>());
            std::string key;
            if (!ReadText(m_In, key) || !ReadArray(m_In, curve.m_Keys) ||
                !ReadDouble(m_In, curve.m_Start) || !ReadDouble(m_In, curve.m_End) ||
                !ReadFloat(m_In, curve.m_Scale))
                return Damaged();
            m_Content.curves.emplace(key, &curve);
        }
        return ELoadResult::Complete;
    }

    SDocumentContent& m_Content;
    CArchiveReader& m_In;
    // Holds a text read from a stream while its view is in use.
    std::string m_Scratch;
    std::string m_Reason;
    bool m_TempoRead = false;
};

} // namespace

ELoadResult CDocument::ReadDemo(CArchiveReader& in, std::string_view source)
{
    // The names of the demo in hand step aside while the file is read: the
    // file's objects are entered under theirs. A refused file gives them back.
    auto names = std::exchange(Orka::Patterns::NamedObjects(), {});
    auto content = std::make_unique<SDocumentContent>();
    CDemoFileReader reader(*content, in);
    const ELoadResult result = reader.Read();
    if (result != ELoadResult::Complete)
    {
        content.reset();
        Orka::Patterns::NamedObjects() = std::move(names);
        ShowMessage("error", fmt::format("{}: {}", source.empty() ? "demo data" : source,
                                         reader.GetReason()));
        return result;
    }
    ReplaceContent(std::move(content));
    return result;
}

ELoadResult CDocument::LoadDemo(const void* data, std::size_t size)
{
    CArchiveReader in(data, size);
    return ReadDemo(in);
}

ELoadResult CDocument::LoadDemo(const std::filesystem::path& path)
{
    // The whole file is read at once and parsed from memory: one read instead
    // of one stream call per value. Only a regular file is read, and the
    // buffer grows with the bytes that really arrive, up to the limit.
    const std::string name = path.string();
    Orka::TFileBytes bytes;
    std::string error;
    if (!Orka::ReadRegularFile(name, Orka::DemoFileLimit, bytes, error))
    {
        ShowMessage("error", fmt::format("{}: {}", name, error));
        return ELoadResult::CannotOpen;
    }
    CArchiveReader in(bytes.data.get(), bytes.size);
    return ReadDemo(in, name);
}

} // namespace Lumo
