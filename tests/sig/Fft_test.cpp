/*
 * Checks an in-place complex FFT on separate real and imaginary arrays through two properties:
 * forward then inverse returns the input times the size, and one complex exponential fills one
 * bin. The round trip goes through a helper that overwrites the caller's arrays, and one transform
 * object serves both pairs of arrays at each size.
 */
#include "sig/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
void expectRoundTrip(sig::SplitFft& fft, float* re, float* im)
{
    const int n = fft.getSize();
    // Copies of the input, since both transforms overwrite re and im.
    std::vector<float> re0(static_cast<size_t>(n)), im0(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        re[i] = re0[static_cast<size_t>(i)] = std::sin(0.1f * static_cast<float>(i));
        im[i] = im0[static_cast<size_t>(i)] = std::cos(0.37f * static_cast<float>(i * i % 97));
    }
    fft.forward(re, im);
    fft.inverse(re, im);
    for (int i = 0; i < n; ++i)
    {
        // The tolerance grows with the gain of n: 3.2e-4 for 16 points, about 0.16 for 8192.
        ASSERT_NEAR(re[i], re0[static_cast<size_t>(i)] * static_cast<float>(n), 2e-5f * static_cast<float>(n)) << i;
        ASSERT_NEAR(im[i], im0[static_cast<size_t>(i)] * static_cast<float>(n), 2e-5f * static_cast<float>(n)) << i;
    }
}
} // namespace

TEST(SplitFft, InverseAfterForwardScalesBySize)
{
    for (const int order : { 4, 10, 13 })
    {
        const size_t n = static_cast<size_t>(1) << order;
        std::vector<float> re(n), im(n);
        sig::SplitFft fft(order);
        expectRoundTrip(fft, re.data(), im.data());
        // Any pair of arrays, deliberately misaligned.
        std::vector<float> otherRe(n + 1), otherIm(n + 3);
        expectRoundTrip(fft, otherRe.data() + 1, otherIm.data() + 3);
    }
}

TEST(SplitFft, ForwardUsesTheNegativeExponent)
{
    const int n = 16;
    float re[n] = {}, im[n] = {};
    sig::SplitFft fft(4);
    // exp(+2 pi i 3 t / n) lands in bin 3 only with the forward sign convention.
    for (int t = 0; t < n; ++t)
    {
        re[t] = std::cos(6.2831853f * 3.0f * t / n);
        im[t] = std::sin(6.2831853f * 3.0f * t / n);
    }
    fft.forward(re, im);
    for (int k = 0; k < n; ++k)
    {
        // Sixteen unit terms add up in phase to 16; the opposite sign would put them in bin 13.
        EXPECT_NEAR(re[k], k == 3 ? 16.0f : 0.0f, 1e-4f) << k;
        EXPECT_NEAR(im[k], 0.0f, 1e-4f) << k;
    }
}
