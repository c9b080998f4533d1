#pragma once
// Many values of the C library's rand() sequence at the cost of a few: for
// the lifetime of a batch, Next() draws exactly what rand() would draw, in
// the same order and from the same state (std::srand included), and the
// library's generator continues after the last value when the batch ends.
// Where rand() takes a lock for every value, the batch takes it twice in all.
// With glibc's default generator the state is taken over through setstate();
// with any other library Next() simply calls std::rand(). No other rand()
// call may happen, on any thread, while a batch is alive.

#include <cstdint>

namespace Orka::Math
{

class CRandBatch
{
public:
    CRandBatch();
    ~CRandBatch();
    CRandBatch(const CRandBatch&) = delete;
    CRandBatch& operator=(const CRandBatch&) = delete;

    // The next value of rand(), 0 to RAND_MAX.
    int Next()
    {
        if (!m_State)
            return Fallback();
        // The additive feedback generator: r[i] = r[i-3] + r[i-31], value r >> 1.
        const std::uint32_t value =
            std::uint32_t(m_State[m_Front]) + std::uint32_t(m_State[m_Rear]);
        m_State[m_Front] = std::int32_t(value);
        m_Front = m_Front + 1 == kDegree ? 0 : m_Front + 1;
        m_Rear = m_Rear + 1 == kDegree ? 0 : m_Rear + 1;
        return int(value >> 1);
    }

    static constexpr int kDegree = 31;
    static constexpr int kSeparation = 3;

private:
    static int Fallback();

    // The library's state words (null: use rand()), front and rear index.
    std::int32_t* m_State = nullptr;
    char* m_Saved = nullptr;
    int m_Front = 0;
    int m_Rear = 0;
};

} // namespace Orka::Math
