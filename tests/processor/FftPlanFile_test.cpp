/*
 * Saves measured FFT plans to a file, forgets them, and checks that a good file brings them back
 * while a damaged or foreign one is refused. The fixture leaves a test with a valid file on disk,
 * its bytes in a string and no measured plan in memory. The tests then load that file or altered
 * bytes, and compare the count of measured plans to tell a loaded plan from a newly measured one.
 */
#include "processor/FftPlanFile.h"
#include "sig/Fft.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
constexpr int order = 9;

// Builds a transform of the test's order just to ask whether a measured plan was available for it.
bool measuredPlanFound() { return sig::RealFft(order).isMeasured(); }

struct FftPlanFile : testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(folder.createDirectory());
        // Plans outlive the RealFft objects, so those left by an earlier test must go before this
        // one measures its own.
        sig::forgetPlans();
        sig::RealFft::measurePlans(order);
        ASSERT_TRUE(measuredPlanFound());
        ASSERT_TRUE(saveFftPlans(file));
        saved = file.loadFileAsString().toStdString();
        sig::forgetPlans();
        ASSERT_FALSE(measuredPlanFound());
    }

    void TearDown() override { folder.deleteRecursively(); }

    void write(const std::string& bytes) { ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size())); }

    // createTempFile only picks an unused path; SetUp creates the folder. It must be declared
    // before file, whose initialiser uses it.
    const juce::File folder = juce::File::createTempFile("plans");
    const juce::File file = folder.getChildFile("Tessivox.fftplans");
    std::string saved;
};

TEST_F(FftPlanFile, SavedPlansComeBackInALaterRun)
{
    EXPECT_TRUE(loadFftPlans(file));
    EXPECT_TRUE(measuredPlanFound());
    // Measuring what the file brought measures nothing.
    const int count = sig::plansMeasured();
    sig::RealFft::measurePlans(order);
    EXPECT_EQ(sig::plansMeasured(), count);
}

// The frame's checksum, for building files that pass it with other contents.
std::string reframed(const std::string& saved, const std::string& body)
{
    // This is 64-bit FNV-1a, which mixes in a byte by xor and then multiplies.
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : body)
    {
        // Without the cast a char above 127 could be sign-extended and would change the upper bits
        // of the hash too.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(h));
    // The first two lines are kept. The third is written anew with the body's length and checksum,
    // and the body follows it.
    const auto build = saved.find('\n') + 1;
    const auto check = saved.find('\n', build) + 1;
    return saved.substr(0, check) + std::to_string(body.size()) + " " + sum + "\n" + body;
}

TEST_F(FftPlanFile, ADamagedOrForeignFileIsIgnoredAndThePlansAreMeasuredAgain)
{
    std::mt19937 random(17);
    std::string noise(saved.size(), '\0');
    for (auto& c : noise)
        c = static_cast<char>(random());
    // The body starts after the third line break.
    const auto bodyAt = saved.find('\n', saved.find('\n', saved.find('\n') + 1) + 1) + 1;
    // One changed bit in the middle of the body leaves the length right, so the contents have to
    // be checked to notice it.
    std::string flipped = saved;
    flipped[bodyAt + (saved.size() - bodyAt) / 2] ^= 0x20;
    std::string otherBuild = saved;
    otherBuild.replace(otherBuild.find("fftw-"), 5, "fftw-9");
    // Whole and summed, but FFTW's own text names another version.
    std::string body = saved.substr(bodyAt);
    body.replace(body.find("fftw-3"), 6, "fftw-2");

    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "random bytes", noise },
        { "truncated", saved.substr(0, saved.size() / 2) },
        { "one line only", saved.substr(0, saved.find('\n')) },
        { "a byte changed", flipped },
        { "another FFTW build", otherBuild },
        { "another FFTW version inside", reframed(saved, body) },
        { "a longer length", reframed(saved, saved.substr(bodyAt)) + "x" },
    };
    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE(what);
        write(bytes);
        EXPECT_FALSE(loadFftPlans(file));
        EXPECT_FALSE(measuredPlanFound()) << "a plan was taken from a bad file";
        // Measuring must raise this count, which shows that no plan had quietly been taken from
        // the refused file.
        const int count = sig::plansMeasured();
        sig::RealFft::measurePlans(order);
        EXPECT_GT(sig::plansMeasured(), count);
        EXPECT_TRUE(measuredPlanFound());
        // Without this the next case would start with the plan just measured, and its check for a
        // missing plan would fail.
        sig::forgetPlans();
    }
    // A path that does not exist and a path that is a folder must both be refused.
    EXPECT_FALSE(loadFftPlans(folder.getChildFile("absent")));
    EXPECT_FALSE(loadFftPlans(folder));
}
} // namespace
