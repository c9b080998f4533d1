/*
 * Tests the bookkeeping of live resources and the arithmetic that fits the picture into a back
 * buffer. Test resources append each callback to one shared list, which is then compared with the
 * expected sequence, so both the calls and their order are checked. The fitting tests compare
 * plain numbers and create no resources.
 */
#include "orka/pyre/Fitting.h"
#include "orka/pyre/PyreResource.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Orka::Pyre::CPyreResource;

// Shared by the tests and never emptied by the resources, so each test that reads it clears it
// first.
std::vector<std::string> g_Events;

class CRecorder : public CPyreResource
{
public:
    explicit CRecorder(std::string name) : m_Name(std::move(name)) {}
    void OnRestoreDevice() override { g_Events.push_back("restore " + m_Name); }
    void OnLostDevice() override { g_Events.push_back("lost " + m_Name); }
    void OnDestroyDevice() override { g_Events.push_back("destroy " + m_Name); }

private:
    std::string m_Name;
};

// Destroys another resource (or itself) when it is restored.
class CDestroyer : public CPyreResource
{
public:
    std::unique_ptr<CPyreResource> victim;
    void OnRestoreDevice() override
    {
        g_Events.push_back("restore destroyer");
        victim.reset();
    }
};

} // namespace

TEST(ResourceRegistry, WalksVisitLiveResourcesInConstructionOrder)
{
    g_Events.clear();
    // Counts are compared with this start value because other resources may already be alive in
    // the process.
    const std::size_t before = Orka::Pyre::GetResourceCount();
    {
        CRecorder a("a");
        // Held by pointer so that it can be destroyed between two walks while a and c live on.
        auto b = std::make_unique<CRecorder>("b");
        CRecorder c("c");
        EXPECT_EQ(Orka::Pyre::GetResourceCount(), before + 3);
        Orka::Pyre::RestoreAllResources();
        Orka::Pyre::LoseAllResources();
        b.reset();
        Orka::Pyre::DestroyAllResources();
    }
    EXPECT_EQ(Orka::Pyre::GetResourceCount(), before);
    const std::vector<std::string> expected = {"restore a", "restore b", "restore c", "lost a",
                                               "lost b",    "lost c",    "destroy a", "destroy c"};
    EXPECT_EQ(g_Events, expected);
}

TEST(ResourceRegistry, AResourceDestroyedDuringAWalkIsSkipped)
{
    g_Events.clear();
    // Constructed before its victim, so the walk reaches it first and the victim is gone before
    // its turn.
    CDestroyer destroyer;
    destroyer.victim = std::make_unique<CRecorder>("victim");
    CRecorder after("after");
    Orka::Pyre::RestoreAllResources();
    const std::vector<std::string> expected = {"restore destroyer", "restore after"};
    EXPECT_EQ(g_Events, expected);
}

TEST(Fitting, FourThreeAreaInsideTheBackBuffer)
{
    using Orka::Pyre::FitViewport;
    using Orka::Pyre::SFittedArea;
    struct Case
    {
        unsigned w, h;
        SFittedArea area;
    };
    // Areas are left, top, width, height: for 1280x720, 120 + 1040 + 120 = 1280. The wide cases
    // come out 13:9, the tall ones 4:3.
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},       {1024, 768, {0, 0, 1024, 768}},
        {640, 640, {0, 80, 640, 480}},      {1280, 720, {120, 0, 1040, 720}},
        {1920, 1080, {180, 0, 1560, 1080}}, {800, 1200, {0, 300, 800, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitViewport(c.w, c.h), c.area) << c.w << "x" << c.h;
    EXPECT_EQ(FitViewport(0, 0), SFittedArea{});
}

TEST(Fitting, FontHeightFollowsTheFittedWidth)
{
    EXPECT_EQ(Orka::Pyre::ScreenFontHeight(640), -6);
    EXPECT_EQ(Orka::Pyre::ScreenFontHeight(1024), -10);
    // 1040 is the width fitted to 1280x720 above.
    EXPECT_EQ(Orka::Pyre::ScreenFontHeight(1040), -10);
}
