// The demo file: the byte layout of a new document, round trips of every
// parameter form, modifier chains and curves, the files a load refuses
// (unknown types, damaged or truncated bytes, missing files) without
// changing the document, and the replaced demo being freed.

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/objects/Archive.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/NamedObjects.h"
#include "tests/document/DocumentTestTypes.h"
#include "tests/support/Capture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>

using namespace Lumo;
using DocumentTest::CRecordingEffect;
using DocumentTest::Vector;

namespace
{

// Writes the document into a string instead of a file. A failed write marks the test as failed but
// still returns the bytes written so far, so a caller's comparison can fail as well.
std::string Save(const CDocument& document)
{
    std::string bytes;
    Orka::Objects::CArchiveWriter out(bytes);
    EXPECT_TRUE(document.WriteDemo(out));
    return bytes;
}

// Passes the length separately, because the bytes hold zeros and can't be treated as a C string.
// This overload knows no path, so its messages start with "demo data" where a load from disk puts
// the path.
ELoadResult Load(CDocument& document, const std::string& bytes)
{
    return document.LoadDemo(bytes.data(), bytes.size());
}

// A document that uses every section and every parameter form.
void Fill(CDocument& doc)
{
    // Needs a document that still has its "main" group, as a new one does: the effect below goes
    // there, and only "intro" is created here.
    doc.GetDemo().m_Name = "demo";
    // 0.1 has no exact float form while 5.0 has. The round trip uses the pair to show that the
    // times are stored in single precision.
    IEffect* a = doc.CreateEffect("Lumo::CRecordingEffect", "a", "main", 0.1, 5.0, 2);
    a->SetValue("count", 7);                                // constant
    // This names curve1 before the curve exists, and the next line does the same with op1. The
    // reference is kept as text, so the order of creation doesn't matter as long as the names
    // exist when the value is read.
    a->FindVariable("speed")->SetFromText(".curve1.x");     // bound
    a->FindVariable("pos")->SetFromText(".op1.MakeVector"); // bound vector
    doc.CreateGroup("intro")->m_Length = 12.5;
    doc.CreateEffect("Lumo::CEffectClearScreen", "clear", "intro", 0.0, 1.0, 0);
    ILumoModifier* op = doc.CreateOperateModifier("Lumo::CModifierOperate", "op1");
    op->SetValue("fop1", 2.5f);
    op->SetValue("fop2", 4.0f);
    doc.CreateMesh("box");
    doc.AddMeshModifier("box", "Lumo::CTestMeshModifier")->SetValue("noise", 0.25f);
    doc.CreateTexture("wall");
    doc.AddTextureModifier("wall", "Lumo::CTestTextureModifier")
        ->SetValue<std::string>("filename", "wall.png");
    CCurve* curve = doc.CreateCurve("curve1");
    // With a single key the curve returns the key as stored, whatever the time or scale. So
    // .curve1.x is 0.25 although m_Scale is set to 2 below.
    curve->AddKey(0.25f, 0.75f);
    curve->m_Start = 1.0;
    curve->m_End = 9.0;
    curve->m_Scale = 2.0f;
}

// Fill plus a tempo and two timed-key curves, one bound to a parameter.
void FillWithBeats(CDocument& doc)
{
    // Fill has to come first: the last two lines change the front effect of "main", which is the
    // effect "a" that Fill makes.
    Fill(doc);
    STempo tempo;
    tempo.bpm = 137.5f;
    tempo.beatsPerBar = 3;
    tempo.subdivision = 3;
    doc.SetTempo(tempo);
    CTimedCurve* pulse = doc.CreateTimedCurve("pulse");
    // The damage test searches the saved bytes for the text of the first and third keys ("0 0.1
    // step" and "4 -1e-07 ramp"), so changing those values means changing the searches there. The
    // 1/3 and -1e-7 also check the text form: they come back equal only if enough digits are
    // written.
    pulse->AddKey({0.0, {0.1f, 0, 0}, ETimedKind::Step});
    pulse->AddKey({1.0 / 3.0, {2.5f, 0, 0}, ETimedKind::Spline});
    pulse->AddKey({4.0, {-1e-7f, 0, 0}, ETimedKind::Ramp});
    CTimedCurve* path = doc.CreateTimedCurve("path");
    path->SetComponents(3);
    path->AddKey({2.0, {1, 2, 3}, ETimedKind::Smooth});
    // The value is 7 as in Fill, but this time it is set through the text path.
    doc.FindGroup("main")->m_Effects.front()->FindVariable("count")->SetFromText("7");
    // Replaces the binding to .op1.MakeVector that Fill made. A read of pos now gives the path
    // curve's key instead of op1's vector.
    doc.FindGroup("main")->m_Effects.front()->FindVariable("pos")->SetFromText(".path.v");
}

// The document is destroyed before the bytes reach the caller, so whatever a later load shows
// comes from the bytes alone.
std::string BeatDemo()
{
    PyreTest::CDebugCapture quiet;
    CDocument doc;
    FillWithBeats(doc);
    return Save(doc);
}

std::string FullDemo()
{
    PyreTest::CDebugCapture quiet;
    CDocument doc;
    Fill(doc);
    return Save(doc);
}

} // namespace

// Pins the layout field by field, so a change to the format fails here even when saving and
// loading still agree with each other. The expected file is 54 bytes: 4 for the empty name, 4 for
// the group count, 10 and 8 for the two texts, 8 for the length and 20 for the five counts.
TEST(DemoFile, NewDocumentIsByteExact)
{
    CDocument doc;
    const std::string bytes = Save(doc);
    std::string expected;
    // Copies the number in the machine's own byte order. The comparison with the finished string
    // therefore can't tell one byte order from the other; the last check of the test does that.
    auto u32 = [&](std::uint32_t v) { expected.append(reinterpret_cast<const char*>(&v), 4); };
    auto text = [&](const std::string& t)
    {
        // A text is a four-byte length followed by its characters with no terminator, so "main"
        // takes 8 bytes and an empty text takes 4.
        u32(static_cast<std::uint32_t>(t.size()));
        expected += t;
    };
    text("");       // demo name
    u32(1);         // groups
    text("CGroup"); // type
    text("main");
    const double length = 60.0;
    expected.append(reinterpret_cast<const char*>(&length), 8);
    u32(0); // effects
    u32(0); // operate modifiers
    u32(0); // meshes
    u32(0); // textures
    u32(0); // curves
    EXPECT_EQ(bytes, expected);
    // The last 28 bytes are the group's length (8) and the five zero counts (20), so this cuts out
    // the double alone. 60.0 is 0x404E000000000000, and finding 4E 40 at the end fixes the order
    // as little-endian.
    EXPECT_EQ(bytes.substr(bytes.size() - 28, 8), std::string("\0\0\0\0\0\0\x4E\x40", 8));
}

TEST(DemoFile, RoundTripRestoresEverySectionAndParameterForm)
{
    PyreTest::CDebugCapture quiet;
    const std::string bytes = FullDemo();
    CDocument doc;
    ASSERT_EQ(Load(doc, bytes), ELoadResult::Complete);

    EXPECT_EQ(doc.GetDemo().m_Name, "demo");
    ASSERT_EQ(doc.GetDemo().GetGroups().size(), 2u);
    CGroup* main = doc.FindGroup("main");
    ASSERT_NE(main, nullptr);
    EXPECT_DOUBLE_EQ(doc.FindGroup("intro")->m_Length, 12.5);
    ASSERT_EQ(main->m_Effects.size(), 1u);
    IEffect* a = main->m_Effects[0];
    EXPECT_EQ(a->m_TypeName, "Lumo::CRecordingEffect");
    EXPECT_EQ(a->m_Name, "a");
    // Stored in single precision and widened back, not 0.1 exactly.
    EXPECT_EQ(a->m_Start, static_cast<double>(0.1f));
    EXPECT_NE(a->m_Start, 0.1);
    EXPECT_EQ(a->m_End, 5.0);
    EXPECT_EQ(a->m_Layer, 2);
    EXPECT_EQ(a->GetValue<int>("count"), 7);
    // Fill never sets this parameter, so the value is the one the effect starts with.
    EXPECT_EQ(a->GetValue<std::string>("file"), "a.png");
    EXPECT_EQ(Orka::Patterns::NamedObjects().at("a"), a);

    // Bound: the reference survives, and resolves because the curve and the
    // operate modifier are in NamedObjects after the load.
    EXPECT_EQ(a->FindVariable("speed")->GetText().substr(0, 10), ".curve1.x(");
    doc.SetDemoTime(3.0);
    EXPECT_FLOAT_EQ(a->GetValue<float>("speed"), 0.25f); // single key, unscaled
    // The vector is made of op1's fop1 and fop2, which Fill set to 2.5 and 4, with z left at 0. It
    // comes out right only if op1's own parameters were restored too.
    EXPECT_EQ(a->GetValue<Vector>("pos"), (Vector{2.5f, 4.0f, 0.0f}));

    // Computed: the flag only; the source keeps delivering after the load.
    ILumoModifier* op = doc.FindOperateModifier("op1");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->m_Name, "op1");
    // The product of the two loaded inputs, 2.5 * 4.
    EXPECT_FLOAT_EQ(op->GetValue<float>("mul"), 10.0f);
    EXPECT_EQ(op->GetVariables<float>().size(), 11u - 1u); // 10 floats, no duplicates

    CLumoMesh* box = doc.FindMesh("box");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetModifiers().size(), 1u);
    EXPECT_FLOAT_EQ(box->GetModifier(0)->GetValue<float>("noise"), 0.25f);
    // The mesh was evaluated once by the load.
    EXPECT_EQ(static_cast<DocumentTest::CTestMeshModifier*>(box->GetModifier(0))->m_Computations,
              1);

    // The record carries the registered name, not the name shown in lists.
    ASSERT_NE(doc.FindRegisteredTexture("wall"), nullptr);
    ITextureModifier* wallModifier = doc.GetTextureModifier("wall", 0);
    ASSERT_NE(wallModifier, nullptr);
    EXPECT_EQ(wallModifier->m_TypeName, "Lumo::CTestTextureModifier");
    EXPECT_EQ(wallModifier->GetValue<std::string>("filename"), "wall.png");

    CCurve* curve = doc.FindCurve("curve1");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->m_Keys, (std::vector<Vector>{{0.25f, 0.75f, 0.0f}}));
    EXPECT_EQ(curve->m_Start, 1.0);
    EXPECT_EQ(curve->m_End, 9.0);
    EXPECT_EQ(curve->m_Scale, 2.0f);

    // Saving the loaded document gives the same bytes.
    EXPECT_EQ(Save(doc), bytes);
}

TEST(DemoFile, EffectSeesOnlyItsDefaultsInOnCreate)
{
    PyreTest::CDebugCapture quiet;
    const std::string bytes = FullDemo();
    CDocument doc;
    ASSERT_EQ(Load(doc, bytes), ELoadResult::Complete);
    auto* a = static_cast<CRecordingEffect*>(doc.FindGroup("main")->m_Effects[0]);
    // The file holds 7, yet the effect saw 3 in OnCreate. Stored parameters are applied after that
    // call, so an effect can't rely on loaded values there and has to read them later.
    EXPECT_EQ(a->m_CountAtCreate, 3);
    EXPECT_EQ(a->GetValue<int>("count"), 7);
}

TEST(DemoFile, LoadingTwiceGivesTheSameRegistries)
{
    PyreTest::CDebugCapture quiet;
    const std::string bytes = FullDemo();
    CDocument doc;
    ASSERT_EQ(Load(doc, bytes), ELoadResult::Complete);
    // The second load meets objects with the same names as those in the file. It has to replace
    // them: adding to them would double the counts below, and treating the names as taken would
    // refuse the file.
    ASSERT_EQ(Load(doc, bytes), ELoadResult::Complete);
    EXPECT_EQ(doc.GetMeshes().size(), 1u);
    EXPECT_EQ(doc.GetTextures().size(), 1u);
    EXPECT_EQ(doc.GetOperateModifiers().size(), 1u);
    EXPECT_EQ(doc.GetCurves().size(), 1u);
    EXPECT_EQ(doc.GetDemo().GetGroups().size(), 2u);
    // Only effects, operate modifiers and curves are listed here. The groups, the mesh "box" and
    // the texture "wall" are not, so they don't add to the count.
    EXPECT_EQ(Orka::Patterns::NamedObjects().size(), 4u); // a, clear, op1, curve1
    EXPECT_EQ(Save(doc), bytes);
}

namespace
{
// A file that stops the read leaves the document in hand as it was (its
// bytes, its names), says why in one `file: reason` message, and frees what
// the read had made.
void ExpectRefusedAndUnchanged(const std::string& bytes, ELoadResult expected,
                               const std::string& reason)
{
    PyreTest::CDebugCapture quiet;
    CDocument doc;
    Fill(doc);
    const std::string before = Save(doc);
    // auto makes a copy here. The comparison after the load is thus with the old contents and not
    // with the same map seen twice.
    const auto namesBefore = Orka::Patterns::NamedObjects();
    // Taken after Fill, so the document's own effect is part of the number. An effect that a
    // refused read had made and not freed would raise it.
    const auto effectsBefore = CRecordingEffect::GetInstanceCount();
    const auto texturesBefore = GetTextureList().size();

    // Created after Fill and the first Save, so the single message counted below can only come
    // from the load.
    PyreTest::CMessageCapture messages;
    EXPECT_EQ(Load(doc, bytes), expected);
    // ASSERT leaves only this helper when it fails; the calling test goes on. It has to stop here
    // because the next line reads the first message.
    ASSERT_EQ(messages.Messages().size(), 1u);
    // rfind with position 0 tests for a prefix. The text after the given reason, such as the
    // detail of the damage, is free to vary.
    EXPECT_EQ(messages.Messages()[0].text.rfind("demo data: " + reason, 0), 0u)
        << messages.Messages()[0].text;
    EXPECT_EQ(Save(doc), before);
    // The refused files often use the same names as the document in hand, such as "a" and "op1".
    // Equal maps mean that each name still points to the old object, so a read must not enter its
    // own objects before it is known to succeed.
    EXPECT_EQ(Orka::Patterns::NamedObjects(), namesBefore);
    EXPECT_EQ(CRecordingEffect::GetInstanceCount(), effectsBefore);
    EXPECT_EQ(GetTextureList().size(), texturesBefore);
}
} // namespace

TEST(DemoFile, AnUnknownEffectTypeRefusesTheFile)
{
    std::string bytes;
    {
        PyreTest::CDebugCapture quiet;
        // A type that exists only while the file is written.
        class CGoneEffect : public CEffect<CGoneEffect>
        {
        public:
            ORKA_REGISTERED_NAME("Lumo::CGoneEffect");
        };
        // The type is known for as long as this builder lives. It is declared before the document
        // so that the document, with its CGoneEffect, is destroyed first; at the end of the block
        // the name is unknown again and only the bytes remain.
        Orka::Patterns::CBuilder<IEffect, CGoneEffect> gone;
        CDocument doc;
        CGroup* third = doc.CreateGroup("third");
        // Stands ahead of the unknown type, so the read has already made an effect when it stops.
        // The instance count in the helper then shows whether that one was freed.
        doc.CreateEffect("Lumo::CRecordingEffect", "before", "third", 0, 1, 0);
        doc.CreateEffect("Lumo::CGoneEffect", "gone", "third", 0, 1, 0);
        doc.CreateEffect("Lumo::CRecordingEffect", "after", "third", 0, 1, 0);
        ASSERT_EQ(third->m_Effects.size(), 3u);
        bytes = Save(doc);
    }
    ExpectRefusedAndUnchanged(bytes, ELoadResult::UnknownEffect,
                              "unknown effect type \"Lumo::CGoneEffect\"");
}

TEST(DemoFile, AnUnknownModifierTypeRefusesTheFile)
{
    std::string bytes;
    {
        PyreTest::CDebugCapture quiet;
        class CGoneMesh : public CMeshModifier<CGoneMesh>
        {
        public:
            ORKA_REGISTERED_NAME("Lumo::CGoneMesh");
            Orka::Pyre::CMeshBuffer* Compute(Orka::Pyre::CMeshBuffer*) override
            {
                return &m_Output;
            }
        };
        Orka::Patterns::CBuilder<IMeshModifier, CGoneMesh> gone;
        CDocument doc;
        // Groups are written before meshes, so this effect has been read by the time the unknown
        // mesh modifier is met and has to be freed again.
        doc.CreateEffect("Lumo::CRecordingEffect", "x", "main", 0, 1, 0);
        doc.CreateMesh("other");
        doc.AddMeshModifier("other", "Lumo::CGoneMesh");
        bytes = Save(doc);
    }
    // An unknown modifier gives Stopped, whereas an unknown effect has a result of its own.
    ExpectRefusedAndUnchanged(bytes, ELoadResult::Stopped,
                              "unknown modifier type \"Lumo::CGoneMesh\"");
}

TEST(DemoFile, EveryTruncationIsRefusedAndChangesNothing)
{
    const std::string bytes = FullDemo();
    // Starts at 0, the empty input, and stops one byte short of the full length, which would load.
    // Each cut is tried on a newly filled document.
    for (std::size_t length = 0; length < bytes.size(); ++length)
    {
        SCOPED_TRACE(length);
        ExpectRefusedAndUnchanged(bytes.substr(0, length), ELoadResult::Damaged,
                                  "damaged demo file: ");
    }
}

TEST(DemoFile, LoadingAgainFreesTheReplacedDemo)
{
    PyreTest::CDebugCapture quiet;
    const std::string bytes = FullDemo();
    CDocument doc;
    ASSERT_EQ(Load(doc, bytes), ELoadResult::Complete);
    // The baseline is taken after the first load, when exactly one loaded demo is alive. If a load
    // kept the demo it replaces, the 50 loads below would leave 50 demos too many.
    const auto effects = CRecordingEffect::GetInstanceCount();
    const auto textures = GetTextureList().size();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Load(doc, bytes), ELoadResult::Complete);
    EXPECT_EQ(CRecordingEffect::GetInstanceCount(), effects);
    EXPECT_EQ(GetTextureList().size(), textures);
    // The texture found by name is the loaded demo's own.
    EXPECT_EQ(&doc.FindTexture("wall"), doc.FindRegisteredTexture("wall"));
}

TEST(DemoFile, ImpossibleCountsAreRefusedBeforeAnythingIsMade)
{
    PyreTest::CDebugCapture quiet;
    PyreTest::CMessageCapture messages;
    // An empty name, then 4 billion groups in 8 bytes.
    std::string bytes(4, '\0');
    // The count is 4,294,967,295 with 8 bytes left to read. It has to be checked against the
    // remaining size before any memory is reserved for it.
    bytes += std::string("\xFF\xFF\xFF\xFF", 4) + std::string(8, '\0');
    CDocument doc;
    EXPECT_EQ(Load(doc, bytes), ELoadResult::Damaged);
    ASSERT_EQ(doc.GetDemo().GetGroups().size(), 1u); // the new document's "main" only

    // A text length far past the end.
    const std::string longName("\xF0\xFF\xFF\x7F"
                               "abc",
                               7);
    // The first four bytes give a length of 0x7FFFFFF0, or 2,147,483,632, with three bytes after
    // it. The literal above is in two pieces because a, b and c are hex digits and would otherwise
    // be read as part of the \x7F escape.
    EXPECT_EQ(Load(doc, longName), ELoadResult::Damaged);
}

TEST(DemoFile, BitFlipsNeverCrash)
{
    PyreTest::CDebugCapture quiet;
    PyreTest::CMessageCapture messages;
    const std::string bytes = FullDemo();
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        // Bit 0 shifts a byte by one and bit 7 by 128. The length 4 in front of "main" becomes 5,
        // which runs slightly into the next field, or 132, which is far too long.
        for (int bit : {0, 7})
        {
            std::string damaged = bytes;
            damaged[i] = static_cast<char>(damaged[i] ^ (1 << bit));
            // A new document for each flip, so that one damaged load can't influence the next.
            CDocument doc;
            Load(doc, damaged); // any result; no crash, no unbounded allocation
        }
    }
}

// The blocks share one path and depend on their order: the file is missing at first, then saved,
// then kept through a failed save, and emptied last.
TEST(DemoFile, FilesOnDisk)
{
    PyreTest::CDebugCapture quiet;
    PyreTest::CTempDir dir("pyre-demofile");
    const auto path = dir / "demo.dem";

    CDocument filled;
    Fill(filled);
    {
        // A file that is not there leaves the document in hand untouched.
        PyreTest::CMessageCapture messages;
        CDocument doc;
        Fill(doc);
        EXPECT_EQ(doc.LoadDemo(path), ELoadResult::CannotOpen);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].caption, "error");
        EXPECT_EQ(messages.Messages()[0].text, path.string() + ": file doesn't exist");
        // The filled document serves as the reference throughout, since Fill gives the same bytes
        // each time.
        EXPECT_EQ(Save(doc), Save(filled));
    }
    {
        ASSERT_TRUE(filled.SaveDemo(path));
        CDocument loaded;
        EXPECT_EQ(loaded.LoadDemo(path), ELoadResult::Complete);
        EXPECT_EQ(Save(loaded), Save(filled));
    }
    {
        // A save that fails over the same path says why and leaves the
        // previous file whole, with no temporary file beside it.
        PyreTest::CMessageCapture messages;
        bool saved = true;
        {
            // 16 bytes is less than any demo needs, as even a new document takes 54. The limit has
            // its own scope so that it is lifted before the checks and the load that follow.
            PyreTest::CFileSizeLimit full(16);
            saved = filled.SaveDemo(path);
        }
        EXPECT_FALSE(saved);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].caption, "error");
        // The reason is the system's own text for the error EFBIG.
        EXPECT_EQ(messages.Messages()[0].text, path.string() + ": File too large");
        CDocument loaded;
        EXPECT_EQ(loaded.LoadDemo(path), ELoadResult::Complete);
        EXPECT_EQ(Save(loaded), Save(filled));
        // Counts the directory's entries, with {} as the end iterator. The one entry is demo.dem,
        // so a leftover temporary file would make it 2.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
    {
        // An empty file is damaged: the document in hand stays whole.
        std::ofstream(path, std::ios::binary | std::ios::trunc).close();
        PyreTest::CMessageCapture messages;
        CDocument doc;
        Fill(doc);
        EXPECT_EQ(doc.LoadDemo(path), ELoadResult::Damaged);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text.rfind(path.string() + ": damaged demo file: ", 0),
                  0u);
        EXPECT_EQ(Save(doc), Save(filled));
    }
}

TEST(DemoFile, WhatIsNotASmallRegularFileIsRefusedWithOneMessage)
{
    PyreTest::CDebugCapture quiet;
    PyreTest::CTempDir dir("pyre-demofile");
    const std::string folder = (dir / "folder.dem").string();
    std::filesystem::create_directory(folder);
    const std::string fifo = (dir / "fifo.dem").string();
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // does here. The kind of file must be found out without such an open, or the test hangs.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A terabyte of nothing: its size is all it has.
    const std::string sparse = (dir / "sparse.dem").string();
    std::ofstream(sparse).close();
    // The ull is needed because shifting a plain int by 40 is undefined. The size is 4096 times
    // the limit but takes up almost no disk space, so the refusal has to come from the size and
    // not from reading.
    std::filesystem::resize_file(sparse, 1ull << 40);

    struct SCase
    {
        std::string path;
        std::string reason;
    };
    for (const SCase& c : {SCase{folder, "not a file"}, SCase{fifo, "not a file"},
                           SCase{sparse, "larger than the limit of 256 MiB"}})
    {
        SCOPED_TRACE(c.path);
        PyreTest::CMessageCapture messages;
        CDocument doc;
        EXPECT_EQ(doc.LoadDemo(c.path), ELoadResult::CannotOpen);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, c.path + ": " + c.reason);
        // The new document still has its "main" group, so the refused load did not clear it first.
        EXPECT_NE(doc.FindGroup("main"), nullptr);
    }
}

TEST(DemoFile, FileWithoutMainLoadsButPlaysNothing)
{
    PyreTest::CDebugCapture quiet;
    CDocument source;
    // Renames the group in place. Groups are looked up by their current name, so the next line can
    // already put an effect into "other".
    source.GetDemo().FindGroup("main")->m_Name = "other";
    source.CreateEffect("Lumo::CRecordingEffect", "x", "other", 0, 100, 0);
    const std::string bytes = Save(source);
    CDocument doc;
    ASSERT_EQ(Load(doc, bytes), ELoadResult::Complete);
    EXPECT_EQ(doc.FindGroup("main"), nullptr);
    // The log is shared between tests. It is cleared right before RunDemo so that earlier calls,
    // including those made while loading, don't count.
    DocumentTest::CallLog().clear();
    // The effect runs from 0 to 100, so its time does include 1.0. It stays silent because its
    // group is not "main".
    doc.RunDemo(1.0);
    EXPECT_TRUE(DocumentTest::CallLog().empty());
    // With no "main" there is no length to run past, so the demo isn't over at any time tried,
    // however late.
    EXPECT_FALSE(doc.IsDemoOver(1e9));
}

TEST(DemoFile, TempoAndTimedCurvesRoundTripExactly)
{
    PyreTest::CDebugCapture quiet;
    std::vector<STimedKey> pulseKeys;
    {
        CDocument source;
        FillWithBeats(source);
        // A copy, since the source document and its curve are gone at the end of the block.
        pulseKeys = source.FindTimedCurve("pulse")->GetKeys();
    }
    const std::string bytes = BeatDemo();
    CDocument doc;
    ASSERT_EQ(Load(doc, bytes), ELoadResult::Complete);
    EXPECT_EQ(Save(doc), bytes);
    EXPECT_EQ(doc.GetTempo().bpm, 137.5f);
    EXPECT_EQ(doc.GetTempo().beatsPerBar, 3);
    EXPECT_EQ(doc.GetTempo().subdivision, 3);
    const CTimedCurve* pulse = doc.FindTimedCurve("pulse");
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->GetKeys(), pulseKeys);
    EXPECT_EQ(doc.FindTimedCurve("path")->GetComponents(), 3);
    // The binding works after the load: 2 beats and on hold the key.
    doc.SetDemoTime(10.0);
    // The front effect is "a", whose pos was rebound to .path.v. The older binding to op1 would
    // give (2.5, 4, 0) instead.
    EXPECT_EQ(doc.FindGroup("main")->m_Effects.front()->GetValue<Vector>("pos"), (Vector{1, 2, 3}));

    // Only the tempo, only a curve: each written only when there.
    CDocument tempoOnly;
    STempo tempo;
    // One field away from its default is enough for the tempo to be saved.
    tempo.subdivision = 4;
    tempoOnly.SetTempo(tempo);
    CDocument plain;
    // Type names are stored as plain text, so a search of the bytes shows whether a record was
    // written.
    EXPECT_NE(Save(tempoOnly).find("Lumo::CTempo"), std::string::npos);
    EXPECT_EQ(Save(tempoOnly).find("Lumo::CTimedCurve"), std::string::npos);
    EXPECT_EQ(Save(plain).find("Lumo::CTempo"), std::string::npos);
    CDocument loaded;
    ASSERT_EQ(Load(loaded, Save(tempoOnly)), ELoadResult::Complete);
    EXPECT_EQ(loaded.GetTempo(), tempo);

    // Rows per beat is written only when it is not the default, so a tempo
    // that keeps 8 saves as before; another value round-trips.
    EXPECT_EQ(bytes.find("rowsPerBeat"), std::string::npos);
    tempo.rowsPerBeat = 6;
    ASSERT_TRUE(tempoOnly.SetTempo(tempo));
    EXPECT_NE(Save(tempoOnly).find("rowsPerBeat"), std::string::npos);
    // The document already holds the earlier tempo, so this also shows that a load replaces it.
    ASSERT_EQ(Load(loaded, Save(tempoOnly)), ELoadResult::Complete);
    EXPECT_EQ(loaded.GetTempo(), tempo);
    STempo rowsOnly;
    rowsOnly.rowsPerBeat = 4;
    // 4 differs from the default of 8, and that alone counts as a tempo being set.
    EXPECT_TRUE(rowsOnly.IsSet());
}

TEST(DemoFile, DamagedBeatRecordsAreRefused)
{
    const std::string bytes = BeatDemo();
    // The tempo and the timed curves are optional in a demo, but a file cut inside or in front of
    // them must not pass for one that never had them.
    for (std::size_t length = 0; length < bytes.size(); ++length)
    {
        SCOPED_TRACE(length);
        ExpectRefusedAndUnchanged(bytes.substr(0, length), ELoadResult::Damaged,
                                  "damaged demo file: ");
    }
    auto replaced = [&](const std::string& from, const std::string& to)
    {
        std::string damaged = bytes;
        const auto at = damaged.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        // Only the first match is replaced, so the text must be unique enough to hit the intended
        // record and must be spelled as it is saved: -1e-7f appears as -1e-07. Where the new text
        // has another length, as with "op1" for "pulse", its length prefix is changed along with
        // it.
        damaged.replace(at, from.size(), to);
        return damaged;
    };
    // Same lengths, so only the meaning changes.
    ExpectRefusedAndUnchanged(replaced("4 -1e-07 ramp\n", "4 -1e-07 romp\n"), ELoadResult::Damaged,
                              "damaged demo file: timed curve \"pulse\": timed key 3: unknown "
                              "interpolation");
    // The first key moves from beat 0 to beat 9, ahead of the second at 1/3. The error names key
    // 2, the first one earlier than its predecessor, counted from 1.
    ExpectRefusedAndUnchanged(replaced("0 0.1 step\n", "9 0.1 step\n"), ELoadResult::Damaged,
                              "damaged demo file: timed curve \"pulse\": timed key 2: out of time "
                              "order");
    std::string badTempo = bytes;
    const float negative = -5.0f;
    // The value sits at a fixed distance behind its name, and the 3 steps over "bpm" itself. A
    // change in how a parameter is stored moves the value, and this offset has to change with it.
    const auto bpmAt = badTempo.find("bpm") + 3 + 4 + 4 + 1;
    // Unlike the timed keys, which are text, this value is a raw four-byte float. Overwriting it
    // in place leaves the record readable, so the refusal comes from the check of the tempo and
    // not from the read.
    std::memcpy(badTempo.data() + bpmAt, &negative, 4);
    ExpectRefusedAndUnchanged(badTempo, ELoadResult::Damaged, "damaged demo file: invalid tempo");
    // A second tempo record, or one under another name, is not a tempo.
    ExpectRefusedAndUnchanged(
        replaced(std::string("\x05\0\0\0Tempo", 9), std::string("\x05\0\0\0Tampo", 9)),
        ELoadResult::Stopped, "unexpected tempo record \"Tampo\"");
    // A timed curve and an operate modifier of the same name.
    ExpectRefusedAndUnchanged(
        replaced(std::string("\x05\0\0\0pulse", 9), std::string("\x03\0\0\0op1", 7)),
        ELoadResult::Stopped, "operate modifier name \"op1\" used twice");
}
