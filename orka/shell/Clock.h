#pragma once
// The framework clock: seconds as a double, 0 at the first frame. The wall
// clock counts from its first reading; the fixed-step clock puts frame k at k / N seconds so that a
// render is repeatable frame for frame.

#include <chrono>
#include <cstdint>

namespace Orka::Shell
{

class IClock
{
public:
    virtual ~IClock() = default;
    // Time of the frame about to be rendered, in seconds.
    virtual double Now() = 0;
    // Called once after each rendered frame.
    virtual void Advance() {}
};

class CWallClock : public IClock
{
public:
    double Now() override;

private:
    bool m_Started = false;
    std::chrono::steady_clock::time_point m_Start;
};

class CFixedStepClock : public IClock
{
public:
    // framesPerSecond must be positive.
    explicit CFixedStepClock(double framesPerSecond);
    double Now() override;
    void Advance() override { ++m_Frame; }
    std::uint64_t GetFrame() const { return m_Frame; }

private:
    double m_FramesPerSecond;
    std::uint64_t m_Frame = 0;
};

} // namespace Orka::Shell
