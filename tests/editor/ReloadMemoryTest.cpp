// Loading a demo again and again in one editor session: the objects of each
// replaced demo are freed, so the live objects and the heap stay flat.

#include "lumo/document/Texture.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/WorkingDirectory.h"

#include <malloc.h>

using PyreTest::EditorFixture;

namespace
{
// Bytes of the heap in use.
std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}
} // namespace

class ReloadMemory : public EditorFixture
{
protected:
    void CtrlO()
    {
        Key(Orka::Gui::Key::Control);
        Key('O');
        Key(Orka::Gui::Key::Control, false);
    }
};

TEST_F(ReloadMemory, LoadingTheSampleThirtyTimesKeepsObjectsAndHeapFlat)
{
    PyreTest::CInDirectory in(PyreTest::SampleDemoDirectory());
    // The debug lines of the loads would be the only thing kept.
    const Orka::DebugSink captured = Orka::SetDebugSink([](std::string_view) {});
    for (int i = 0; i < 5; ++i)
        CtrlO();
    ASSERT_NE(lumo.m_Document.FindGroup("main"), nullptr);
    ASSERT_FALSE(lumo.m_Document.GetMeshes().empty());
    const std::size_t textures = Lumo::GetTextureList().size();
    const std::size_t heap = HeapInUse();
    for (int i = 0; i < 25; ++i)
        CtrlO();
    const std::size_t grown = HeapInUse() > heap ? HeapInUse() - heap : 0;
    Orka::SetDebugSink(captured);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(Lumo::GetTextureList().size(), textures);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the heap is not meaningful under the address sanitizer";
#endif
    // A demo kept alive holds megabytes (its particle effects alone); what
    // is left is the allocator's own caching.
    EXPECT_LT(grown, 2u << 20) << "grew by " << grown / 1024 << " kB in 25 loads";
}
