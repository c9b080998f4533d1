// A batch of rand() values is the C library's own sequence: the same values
// from the same state, and rand() goes on after the batch's last value.

#include "orka/math/RandBatch.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

using Orka::Math::CRandBatch;

TEST(RandBatch, DrawsTheLibrarysSequenceAndHandsItBack)
{
    for (const unsigned seed : {1u, 7u, 12345u})
    {
        std::srand(seed);
        std::vector<int> expected(200'000);
        for (int& v : expected)
            v = std::rand();

        std::srand(seed);
        std::vector<int> got;
        {
            CRandBatch random;
            for (int i = 0; i < 100'000; ++i)
                got.push_back(random.Next());
        }
        for (int i = 0; i < 1000; ++i)
            got.push_back(std::rand());
        {
            CRandBatch empty; // takes nothing
        }
        {
            CRandBatch random;
            for (int i = 0; i < 33; ++i)
                got.push_back(random.Next());
        }
        while (got.size() < expected.size())
            got.push_back(std::rand());
        EXPECT_EQ(got, expected) << "seed " << seed;
    }
}
