#include "orka/math/RandBatch.h"

#include <cstdlib>

namespace Orka::Math
{
namespace
{

// glibc's state: word 0 is rear * 5 + type, then the degree's words.
constexpr int kTypeCount = 5;
constexpr int kType3 = 3;

// Holds the library's generator while a batch has its state.
alignas(4) char g_Parking[4 * (CRandBatch::kDegree + 1)];

} // namespace

CRandBatch::CRandBatch()
{
#if defined(__GLIBC__)
    // A parked state of the same type; setstate saves the current state's
    // position in its word 0 and gives its address back.
    auto* parking = reinterpret_cast<std::int32_t*>(g_Parking);
    parking[0] = kType3;
    char* saved = ::setstate(g_Parking);
    if (!saved)
        return;
    auto* words = reinterpret_cast<std::int32_t*>(saved);
    if (words[0] % kTypeCount != kType3 || words[0] / kTypeCount >= kDegree)
    {
        ::setstate(saved); // another generator type: draw through rand()
        return;
    }
    m_Saved = saved;
    m_State = words + 1;
    m_Rear = words[0] / kTypeCount;
    m_Front = (m_Rear + kSeparation) % kDegree;
#endif
}

CRandBatch::~CRandBatch()
{
#if defined(__GLIBC__)
    if (!m_Saved)
        return;
    reinterpret_cast<std::int32_t*>(m_Saved)[0] = m_Rear * kTypeCount + kType3;
    ::setstate(m_Saved);
#endif
}

int CRandBatch::Fallback()
{
    return std::rand();
}

} // namespace Orka::Math
