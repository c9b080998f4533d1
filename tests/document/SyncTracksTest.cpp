// Timed curves as sync tracks and track files: the rows keys land on, the
// values between them, the names that lead back to a curve's components,
// and the track-file reader's rules through real files.

#include "lumo/document/SyncTracks.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/document/TrackFile.h"
#include "tests/support/Capture.h"
#include "tests/support/TempDir.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>

namespace
{
using namespace Lumo;
namespace fs = std::filesystem;

// Takes timed curves through their track form and back: CurveTrack turns one component's keys into
// rows, EncodeTrackFile and ExportTracks turn those into bytes and files, and DecodeTrackFile,
// KeysFromTracks, ApplyTracks and ImportTracks lead back to curve keys. A row has a time only
// through a tempo, so both directions have to use the same one. Bytes and Key build file contents
// by hand, which checks the format independently of the encoder and lets damage be placed exactly.
// Refusals are checked for their message and for what they leave behind.
std::string Bytes(std::initializer_list<std::uint32_t> words, std::string tail = {})
{
    std::string out;
    for (const std::uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
    return out + tail;
}

// One key's bytes: row, value, kind.
std::string Key(std::int32_t row, float value, std::uint8_t kind)
{
    // A key is nine bytes. The cast keeps a negative row's bits, so -1 becomes FF FF FF FF, and
    // the counted string constructor keeps kind 0 as a real zero byte.
    return Bytes({std::uint32_t(row), std::bit_cast<std::uint32_t>(value)}) +
           std::string(1, static_cast<char>(kind));
}

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators skip no whitespace, so the bytes come back exactly as stored.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

STempo Tempo(float bpm, int rowsPerBeat)
{
    STempo tempo;
    tempo.bpm = bpm;
    tempo.rowsPerBeat = rowsPerBeat;
    return tempo;
}
} // namespace

TEST(TrackFile, ReadsWhatItWritesAndRefusesDamage)
{
    // One key of each kind: 0 is Step, 1 Linear, 2 Smooth and 3 Ramp.
    const TTrack track = {{0, 1.5f, 0}, {4, -2.0f, 1}, {9, 3.25f, 2}, {100, 0.0f, 3}};
    const std::string bytes = EncodeTrackFile(track);
    ASSERT_EQ(bytes.size(), 4 + 4 * kTrackKeyBytes);
    EXPECT_EQ(bytes.substr(0, 4 + kTrackKeyBytes), Bytes({4}) + Key(0, 1.5f, 0)); // little-endian
    TTrack read;
    std::string reason;
    ASSERT_TRUE(DecodeTrackFile(bytes, read, reason)) << reason;
    EXPECT_EQ(read, track);
    // A count of zero is a valid file. The output still holds four keys from the decode above, so
    // it also has to be emptied.
    ASSERT_TRUE(DecodeTrackFile(Bytes({0}), read, reason));
    EXPECT_TRUE(read.empty());

    const float inf = std::numeric_limits<float>::infinity();
    // The count is read as signed, so 0xFFFFFFFF is -1. A count of 0x7FFFFFFF at nine bytes a key
    // would overflow a 32-bit product, and it still has to be refused as a mismatch with the
    // file's size. Rows have to rise strictly, so an equal row is refused like a smaller one.
    const struct
    {
        std::string bytes;
        std::string reason;
    } refused[] = {
        {"", "too short for a key count"},
        {Bytes({1}), "a count of 1 keys does not match the file's 4 bytes"},
        {Bytes({0x7FFFFFFF}) + Key(0, 1, 0), "a count of 2147483647 keys does not match"},
        {Bytes({0xFFFFFFFF}), "a count of -1 keys"},
        {Bytes({1}) + Key(0, 1, 0) + "x", "a count of 1 keys does not match the file's 14 bytes"},
        {Bytes({1}) + Key(-1, 1, 0), "key 0: negative row -1"},
        {Bytes({2}) + Key(5, 1, 0) + Key(5, 2, 0), "key 1: row 5 is not after row 5"},
        {Bytes({2}) + Key(5, 1, 0) + Key(3, 2, 0), "key 1: row 3 is not after row 5"},
        {Bytes({1}) + Key(0, 1, 4), "key 0: unknown kind 4"},
        {Bytes({1}) + Key(0, std::nanf(""), 0), "key 0: value is not a finite number"},
        {Bytes({1}) + Key(0, -inf, 1), "key 0: value is not a finite number"},
    };
    for (const auto& c : refused)
    {
        // Filled before each call, so that finding it empty proves a refusal clears the output.
        read = track;
        EXPECT_FALSE(DecodeTrackFile(c.bytes, read, reason));
        // Some expected reasons give only the beginning of the message, so only that much is
        // compared.
        EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << reason;
        EXPECT_TRUE(read.empty());
        reason.clear();
    }
}

TEST(TrackFile, NamesEncodeToFileNamesAndBack)
{
    // Other bytes become "-" and two upper-case hex digits: a space is -20 and 0xFF is -FF. The
    // "-" itself has to be escaped as -2D, or a name holding it could be read back as an escape.
    const struct
    {
        std::string name, encoded;
    } names[] = {
        {"cam.pos_1", "cam.pos_1"},
        {"Cam Pos", "Cam-20Pos"},
        {"group:fade", "group-3Afade"},
        {"scene/cam/fov", "scene/cam/fov"},
        {"100%-\xff", "100-25-2D-FF"},
        // A slash that would make a path part ".", ".." or empty stays in the name.
        {"../up", "..-2Fup"},
        {"a//b", "a-2F-2Fb"},
        {"/root", "-2Froot"},
        {"a/..", "a-2F.."},
    };
    for (const auto& n : names)
    {
        EXPECT_EQ(EncodeTrackName(n.name), n.encoded);
        EXPECT_EQ(DecodeTrackName(n.encoded), n.name) << n.encoded;
    }
    // Decoding accepts only what encoding would write, so that no two file names lead to one
    // track. That rules out cut or lower-case escapes, "a-41" because "A" needs no escape, and
    // "a-2Fb/c" because its first slash would have stayed a slash.
    for (const char* bad : {"a-", "a-2", "a-2f", "a-41", "a-2Fb/c", "a b", "a-GG"})
        EXPECT_EQ(DecodeTrackName(bad), std::nullopt) << bad;
    EXPECT_EQ(TrackFilePath("sync", "a b"), "sync_a-20b.track");
    EXPECT_EQ(TrackFileBase("dir/sync_*.track"), "dir/sync");
    EXPECT_EQ(TrackFileBase("scene.qsx"), std::nullopt);
}

TEST(SyncTracks, KeysLandOnRowsAndTheValuesBetweenMatchTheCurve)
{
    CTimedCurve curve;
    // In beats at 4 rows a beat: rows 0, 3, 6, 10, 14.
    curve.AddKey({0.0, {1, 0, 0}, ETimedKind::Step});
    curve.AddKey({0.75, {3, 0, 0}, ETimedKind::Linear});
    curve.AddKey({1.5, {-2, 0, 0}, ETimedKind::Smooth});
    curve.AddKey({2.5, {4, 0, 0}, ETimedKind::Ramp});
    curve.AddKey({3.5, {0.5f, 0, 0}, ETimedKind::Linear});
    const STempo tempo = Tempo(120, 4);
    const TTrack track = CurveTrack(curve, 0, tempo);
    ASSERT_EQ(track.size(), 5u);
    EXPECT_EQ(track[1], (STrackKey{3, 3.0f, 1}));
    EXPECT_EQ(track[3], (STrackKey{10, 4.0f, 3}));
    // The range starts before the first key and ends after the last, so the held ends are compared
    // too. Steps of 0.25 are exact in binary, so the loop does reach 16.
    for (double row = -2.0; row <= 16.0; row += 0.25)
        EXPECT_NEAR(EvaluateTrack(track, row), curve.EvaluateAt(RowsToCurveTime(tempo, row)).x,
                    1e-5)
            << row;
    // The way back is exact because each key was on a whole row; the components without a track
    // come back as zero.
    EXPECT_EQ(KeysFromTracks({&track}, tempo), curve.GetKeys());

    // Between rows keys are rounded; of keys on one row the last wins; keys
    // before 0 land on row 0; a spline goes as linear.
    CTimedCurve rough;
    // At two rows a second these times are rows -6, 0.2, 0.4 and 1.2. The first three all land on
    // row 0, where the Smooth key with value 2 is the last, and the fourth rounds to row 1.
    rough.AddKey({-3.0, {9, 0, 0}, ETimedKind::Step});
    rough.AddKey({0.1, {1, 0, 0}, ETimedKind::Spline});
    rough.AddKey({0.2, {2, 0, 0}, ETimedKind::Smooth});
    rough.AddKey({0.6, {5, 0, 0}, ETimedKind::Step});
    EXPECT_EQ(CurveTrack(rough, 0, Tempo(0, 2)),
              (TTrack{{0, 2.0f, 2}, {1, 5.0f, 0}})); // without a BPM rows are halves of seconds
    CTimedCurve spline;
    // In the curve above the spline key lost its row to a later one, so its change of kind is
    // checked here alone: beat 1 is row 4, and the kind is 1.
    spline.AddKey({1.0, {1, 0, 0}, ETimedKind::Spline});
    EXPECT_EQ(CurveTrack(spline, 0, tempo), (TTrack{{4, 1.0f, 1}}));
}

TEST(SyncTracks, VectorCurvesAreOneTrackPerComponent)
{
    CDocument doc;
    CTimedCurve* path = doc.CreateTimedCurve("path");
    path->SetComponents(3);
    path->AddKey({0.0, {1, 2, 3}, ETimedKind::Linear});
    path->AddKey({2.0, {4, 5, 6}, ETimedKind::Smooth});
    doc.CreateTimedCurve("fade")->AddKey({1.0, {0.5f, 0, 0}, ETimedKind::Step});
    // A scalar curve whose own name looks like the x component of a curve "odd".
    doc.CreateTimedCurve("odd.x");
    // The names come out sorted, not in the order the curves were made, and a scalar curve gets no
    // suffix.
    EXPECT_EQ(DocumentTrackNames(doc),
              (std::vector<std::string>{"fade", "odd.x", "path.x", "path.y", "path.z"}));
    const auto y = FindTrackTarget(doc, "path.y");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->curve, "path");
    EXPECT_EQ(y->component, 1);
    EXPECT_EQ(FindTrackTarget(doc, "odd.x")->curve, "odd.x"); // a curve's own name first
    EXPECT_FALSE(FindTrackTarget(doc, "fade.y"));             // a scalar has no y
    EXPECT_FALSE(FindTrackTarget(doc, "none"));

    const STempo tempo = doc.GetTempo();
    const TTrack tx = CurveTrack(*path, 0, tempo), ty = CurveTrack(*path, 1, tempo),
                 tz = CurveTrack(*path, 2, tempo);
    EXPECT_EQ(KeysFromTracks({&tx, &ty, &tz}, tempo), path->GetKeys());
    // Components on rows of their own: each keeps its values at every row.
    const TTrack a = {{0, 0.0f, 1}, {8, 8.0f, 1}}, b = {{4, 1.0f, 0}};
    // The keys fall on rows 0, 4 and 8, the rows of either track. At row 4 the first track is
    // halfway from 0 to 8, which gives 4, and at row 0 the second already has the value of its
    // first key, 1.
    const auto merged = KeysFromTracks({&a, &b}, tempo);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[1].value, (Orka::Math::TVector3<float>{4.0f, 1.0f, 0.0f}));
    EXPECT_EQ(merged[0].value.y, 1.0f);
}

TEST(SyncTracks, ApplyingTracksMakesOrReplacesCurvesOrChangesNothing)
{
    PyreTest::CDebugCapture quiet;
    CDocument doc;
    CTimedCurve* path = doc.CreateTimedCurve("path");
    path->SetComponents(2);
    path->AddKey({1.0, {1, 2, 0}, ETimedKind::Linear});
    const TTrack track = {{8, 7.0f, 0}, {16, 9.0f, 2}};
    std::string reason;
    // An empty track still counts as a component: "pos.y" has no keys, but together with "pos.x"
    // it makes "pos" a curve of two components.
    ASSERT_TRUE(ApplyTracks(
        doc, {{"path.y", track}, {"new", track}, {"pos.x", track}, {"pos.y", {}}}, reason))
        << reason;
    // path.x keeps its key, path.y is replaced (no BPM: 8 rows a second).
    EXPECT_EQ(path->GetKeys().size(), 2u);
    // Row 8 is 1 s, where x still has its old value 1 and y has the new 7. The second key comes
    // from row 16, where only the new track has one.
    EXPECT_EQ(path->Evaluate(doc.GetTempo(), 1.0), (Orka::Math::TVector3<float>{1, 7, 0}));
    EXPECT_EQ(CurveTrack(*doc.FindTimedCurve("new"), 0, doc.GetTempo()), track);
    const CTimedCurve* pos = doc.FindTimedCurve("pos");
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->GetComponents(), 2);
    EXPECT_EQ(doc.FindTimedCurve("pos.x"), nullptr);

    // A name taken by a group is refused before anything changes.
    const auto before = path->GetKeys();
    // The acceptable change comes first in the list, so applying tracks one by one would already
    // have emptied path.y by the time "main" is refused.
    EXPECT_FALSE(ApplyTracks(doc, {{"path.y", {}}, {"main", track}}, reason));
    EXPECT_EQ(reason, "track \"main\": the name is in use by something else");
    EXPECT_EQ(path->GetKeys(), before);
}

TEST(TrackFile, ExportedFilesImportToTheSameKeys)
{
    PyreTest::CDebugCapture quiet;
    PyreTest::CTempDir dir("pyre-tracks");
    const std::string base = (dir / "sync").string();
    const STempo tempo = Tempo(140, 4);
    std::vector<STimedKey> camKeys, escapeKeys;
    std::string error;
    {
        CDocument doc;
        doc.SetTempo(tempo);
        // The slash becomes a real subfolder, sync_scene, and the space is escaped. In "../escape"
        // the slash is escaped instead, which keeps that file beside the others.
        CTimedCurve* cam = doc.CreateTimedCurve("scene/cam pos");
        cam->SetComponents(3);
        cam->AddKey({0.0, {1, 2, 3}, ETimedKind::Ramp});
        cam->AddKey({2.25, {-1, 0, 5}, ETimedKind::Step});
        doc.CreateTimedCurve("../escape")->AddKey({1.0, {2, 0, 0}, ETimedKind::Smooth});
        camKeys = cam->GetKeys();
        escapeKeys = doc.FindTimedCurve("../escape")->GetKeys();
        ASSERT_TRUE(ExportTracks(doc, base, error)) << error;
        EXPECT_TRUE(fs::is_regular_file(dir / "sync_scene/cam-20pos.x.track"));
        EXPECT_TRUE(fs::is_regular_file(dir / "sync_..-2Fescape.track"));
        // Beat 2.25 at four rows a beat is row 9; the kinds are 3 for Ramp and 0 for Step.
        EXPECT_EQ(Slurp(dir / "sync_scene/cam-20pos.z.track"),
                  EncodeTrackFile({{0, 3.0f, 3}, {9, 5.0f, 0}}));
        // Into the demo they came from: the same keys again.
        ASSERT_TRUE(ImportTracks(doc, base, &error)) << error;
        EXPECT_EQ(cam->GetKeys(), camKeys);
    }
    // Into a new demo: the vector curve is made again from its components.
    CDocument fresh;
    // The files hold rows but no tempo. Without this line row 9 would be read at 8 rows a second,
    // as 1.125 instead of 2.25, and the keys would differ.
    fresh.SetTempo(tempo);
    ASSERT_TRUE(ImportTracks(fresh, base, &error)) << error;
    ASSERT_NE(fresh.FindTimedCurve("scene/cam pos"), nullptr);
    EXPECT_EQ(fresh.FindTimedCurve("scene/cam pos")->GetKeys(), camKeys);
    EXPECT_EQ(fresh.FindTimedCurve("../escape")->GetKeys(), escapeKeys);
}

TEST(TrackFile, RefusedFilesNameThemselvesAndChangeNothing)
{
    PyreTest::CDebugCapture quiet;
    PyreTest::CTempDir dir("pyre-tracks");
    const std::string base = (dir / "sync").string();
    CDocument doc;
    doc.CreateTimedCurve("fade")->AddKey({1.0, {2, 0, 0}, ETimedKind::Step});
    const auto keys = doc.FindTimedCurve("fade")->GetKeys();
    // The file has row 0 and value 1 where the curve has time 1 and value 2, so a refused import
    // that had applied this good file would show in the keys.
    std::ofstream(dir / "sync_fade.track", std::ios::binary) << EncodeTrackFile({{0, 1.0f, 0}});
    std::ofstream(dir / "other_x.track", std::ios::binary) << "not ours, not read";
    std::string error;

    // Compares the curve's keys and the number of curves after the refusal, so neither a changed
    // nor an added curve goes unnoticed.
    const auto refused = [&](const std::string& expected)
    {
        EXPECT_FALSE(ImportTracks(doc, base, &error));
        EXPECT_EQ(error, expected);
        EXPECT_EQ(doc.FindTimedCurve("fade")->GetKeys(), keys);
        EXPECT_EQ(doc.GetTimedCurves().size(), 1u);
    };
    // A damaged file among good ones; a folder; a sparse giant; a bad name.
    std::ofstream(dir / "sync_zz.track", std::ios::binary) << Bytes({1}) + Key(0, 1, 9);
    refused((dir / "sync_zz.track").string() + ": key 0: unknown kind 9");
    // Each bad file is removed before the next is made, so that the message can only be about the
    // new one.
    fs::remove(dir / "sync_zz.track");
    fs::create_directory(dir / "sync_dir.track");
    refused((dir / "sync_dir.track").string() + ": not a file");
    fs::remove_all(dir / "sync_dir.track");
    std::ofstream(dir / "sync_big.track").close();
    fs::resize_file(dir / "sync_big.track", 1ull << 32);
    // The message goes on after the words compared here, so only its beginning is checked, and the
    // helper, which wants the whole text, is not used.
    EXPECT_FALSE(ImportTracks(doc, base, &error));
    EXPECT_EQ(error.rfind((dir / "sync_big.track").string() + ": larger than the limit", 0), 0u)
        << error;
    fs::remove(dir / "sync_big.track");
    // Lower-case hex is not an escape the encoder writes, so this name leads back to no track.
    std::ofstream(dir / "sync_a-2f.track").close();
    refused((dir / "sync_a-2f.track").string() + ": not a track's file name");
    fs::remove(dir / "sync_a-2f.track");
    // Finding no files at all is a failure, not an import of nothing.
    EXPECT_FALSE(ImportTracks(doc, (dir / "none").string(), &error));
    EXPECT_EQ(error, (dir / "none").string() + ": no track files none_*.track");

    // With the bad files gone the same folder imports, although other_x.track is still there: its
    // name does not start with the base, so its damaged content is never reached.
    ASSERT_TRUE(ImportTracks(doc, base, &error)) << error;
    EXPECT_EQ(doc.FindTimedCurve("fade")->GetKeys().front().value.x, 1.0f);
}
