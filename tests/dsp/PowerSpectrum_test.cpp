/*
 * Pins down the scaling of the magnitude spectrum, its decibel output for silence and its window,
 * using inputs whose spectra can be worked out by hand.
 */
#include "dsp/PowerSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PowerSpectrum, ConstantInputGivesHalfTheLengthInBinZero)
{
    PowerSpectrum spectrum(10, 10);
    AlignedBuffer<float> input(1024), output(512);
    for (size_t i = 0; i < input.size; ++i)
        input.data[i] = 1.0f;
    spectrum.compute(input, output, false);
    // Ones under a window that sums to 1024 would add up to 1024, so bin zero is expected at half
    // that sum.
    EXPECT_NEAR(output.data[0], 512.0f, 512.0f * 1e-5f);
    // The scaled window sums to the FFT length, so a Hamming window's ENBW
    // in bins is about 1.36.
    EXPECT_NEAR(spectrum.enbw, 1.363f, 0.002f);
}

TEST(PowerSpectrum, SineInItsBinReadsHalfItsAmplitudeTimesN)
{
    // Window 1024 zero-padded to 4096: a sine on bin 40 of the padded grid.
    PowerSpectrum spectrum(10, 12);
    AlignedBuffer<float> input(1024), output(2048);
    // Bin 40 of 4096 makes 40 * 1024 / 4096 = 10 whole cycles within the window.
    for (int i = 0; i < 1024; ++i)
        input.data[i] = 0.5f * std::cos(6.2831853f * 40.0f * static_cast<float>(i) / 4096.0f);
    spectrum.compute(input, output, false);
    int peak = 0;
    for (int k = 1; k < 2048; ++k)
        if (output.data[k] > output.data[peak])
            peak = k;
    EXPECT_EQ(peak, 40);
    // 0.5 * 4096 / 2 = 1024: the level follows the padded length, not the 1024 samples of the
    // window.
    EXPECT_NEAR(output.data[40], 0.5f * 4096.0f / 2.0f, 10.0f);
}

TEST(PowerSpectrum, SilenceInDecibelsIsMinusInfinity)
{
    PowerSpectrum spectrum(10, 12);
    AlignedBuffer<float> input(1024), output(2048);
    spectrum.compute(input, output, true);
    for (size_t k = 0; k < output.size; ++k)
    {
        // The decibel output has no floor, so callers must cope with infinities.
        ASSERT_TRUE(std::isinf(output.data[k]) && output.data[k] < 0.0f) << k;
    }
}

TEST(PowerSpectrum, TinyWindowsStayRectangular)
{
    PowerSpectrum spectrum(1, 1);
    EXPECT_EQ(spectrum.window.data[0], 1.0f);
    EXPECT_EQ(spectrum.window.data[1], 1.0f);
    // Equal weights give a noise bandwidth of exactly one bin.
    EXPECT_EQ(spectrum.enbw, 1.0f);
}
