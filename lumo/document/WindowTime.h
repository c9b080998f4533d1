#pragma once
// The start or end time of an effect's window. It reads as a double; every
// write that changes the value bumps one process-wide generation, so that a
// group's cached schedule can tell cheaply whether any window moved since it
// was built, whoever wrote it (editor, undo, loading, another effect).

#include <atomic>
#include <cstdint>

namespace Lumo
{

// Bumped by every change of any effect's start or end time.
inline std::atomic<std::uint64_t> g_WindowGeneration{0};

inline std::uint64_t WindowGeneration()
{
    return g_WindowGeneration.load(std::memory_order_relaxed);
}

class CWindowTime
{
public:
    CWindowTime() = default;
    CWindowTime(double value) : m_Value(value) {} // NOLINT: reads and writes as a double
    CWindowTime(const CWindowTime& other) : m_Value(other.m_Value) {}

    CWindowTime& operator=(double value)
    {
        Set(value);
        return *this;
    }
    CWindowTime& operator=(const CWindowTime& other) { return *this = other.m_Value; }
    CWindowTime& operator+=(double delta) { return *this = m_Value + delta; }
    CWindowTime& operator-=(double delta) { return *this = m_Value - delta; }

    operator double() const { return m_Value; } // NOLINT: reads as a double

private:
    void Set(double value)
    {
        // NaN never equals itself, so writing NaN always counts as a change.
        if (value == m_Value)
            return;
        m_Value = value;
        g_WindowGeneration.fetch_add(1, std::memory_order_relaxed);
    }

    double m_Value = 0.0;
};

} // namespace Lumo
