/*
 * Checks that a runable calls its owner afresh at each Run and caches nothing, also when called
 * through the IRunable interface and for an operation inherited from a virtual base.
 */
#include "orka/patterns/Runable.h"

#include "orka/math/Vector3.h"

#include <gtest/gtest.h>

using namespace Orka::Patterns;
using Orka::Math::TVector3;

namespace
{
struct SBase
{
    virtual ~SBase() = default;
    float m_Level = 2.f;
    float Level() const { return m_Level; }
};
// The operation sits in a virtual base: the call must still reach it.
struct SOwner : virtual SBase
{
    int m_Calls = 0;
    TVector3<float> Position()
    {
        ++m_Calls;
        return {1.f, float(m_Calls), 3.f};
    }
};
} // namespace

TEST(Runable, CallsTheOwnerAtEveryRun)
{
    SOwner owner;
    CRunable<TVector3<float>, SOwner> position(&owner, &SOwner::Position);
    EXPECT_EQ(position.Run().y, 1.f);
    EXPECT_EQ(position.Run().y, 2.f);
    EXPECT_EQ(owner.m_Calls, 2);
}

TEST(Runable, ReachesAnOperationOfAVirtualBase)
{
    SOwner owner;
    // C++ does not convert a member pointer of a virtual base to one of the derived class, so the
    // constructor has to accept &SBase::Level with SBase as its class.
    CRunable<float, SOwner> level(&owner, &SBase::Level);
    IRunable<float>& source = level;
    owner.m_Level = 7.f;
    EXPECT_EQ(source.Run(), 7.f);
}
