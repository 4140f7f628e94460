/*
 * Runs one signal through the filter in three back-to-back in-place calls and compares each sample
 * with the same recursion worked out in double, so history lost between calls shows as a mismatch.
 */
#include "sig/Biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Biquad, KeepsItsDelayLineAcrossCalls)
{
    // The divisor taps[3] is 1.5, not 1, so an unnormalised filter would fail.
    const float taps[] = { 0.2f, 0.3f, 0.1f, 1.5f, -0.4f, 0.2f };
    std::vector<float> x(64);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.3f * static_cast<float>(i)) + (i == 0 ? 1.0f : 0.0f);

    // Reference: the difference equation in double.
    std::vector<double> reference(x.size());
    for (size_t k = 0; k < x.size(); ++k)
    {
        auto at = [&](const auto& v, size_t back) { return k >= back ? static_cast<double>(v[k - back]) : 0.0; };
        reference[k] = (taps[0] * at(x, 0) + taps[1] * at(x, 1) + taps[2] * at(x, 2) - taps[4] * at(reference, 1)
                        - taps[5] * at(reference, 2))
                       / taps[3];
    }

    sig::Biquad filter(taps);
    std::vector<float> y(x);
    // The lengths add up to 64. Sample 11 needs sample 10 from the one-sample call and sample 9
    // from the call before it.
    filter.process(y.data(), 10); // split calls, in place
    filter.process(y.data() + 10, 1);
    filter.process(y.data() + 11, 53);
    for (size_t k = 0; k < x.size(); ++k)
        EXPECT_NEAR(y[k], reference[k], 1e-5) << k;
}
