#include "ProgressMeter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "TestSupport.h"

using Tervalion::ProgressMeter;

namespace {

// Points descriptor 2 at fd while f runs (the meter is made inside f, so it
// sees that descriptor), then restores it.
void WithStandardError(int fd, const std::function<void()>& f)
{
    std::cerr.flush();
    std::fflush(stderr);
    const int saved = dup(2);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(dup2(fd, 2), 2);
    f();
    std::cerr.flush();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
}

// Everything that f writes to standard error when that is a plain file.
std::string CaptureToFile(const std::function<void()>& f)
{
    TestSupport::TempDir dir;
    const std::string path = dir / "stderr";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    WithStandardError(fd, f);
    close(fd);
    return TestSupport::ReadFile(path);
}

// Everything that f writes to standard error when that is a terminal (a
// pseudo-terminal in raw mode, so that the bytes arrive unchanged).
std::string CaptureToTerminal(const std::function<void()>& f)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return "no terminal";
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios mode;
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    WithStandardError(slave, f);
    close(slave);
    std::string bytes;
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[256];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    close(master);
    return bytes;
}

}  // namespace

TEST(ProgressMeterTest, ThreeStepsOnAFile)
{
    const std::string out = CaptureToFile([] {
        ProgressMeter meter(3);
        meter.Start();
        for (int i = 0; i < 3; ++i)
            meter.Step("x");
    });
    EXPECT_EQ(out, "   0% done\n  34% done (x)\n  67% done (x)\n 100% done (x)\n");
}

TEST(ProgressMeterTest, ThreeStepsOnATerminal)
{
    const std::string out = CaptureToTerminal([] {
        ProgressMeter meter(3);
        meter.Start();
        for (int i = 0; i < 3; ++i)
            meter.Step("x");
        meter.EraseLine();
    });
    if (out == "no terminal")
        GTEST_SKIP() << "no pseudo-terminal available";
    EXPECT_EQ(out,
              "\x1b[2K   0% done\x1b[A\n"
              "\x1b[2K  34% done (x)\x1b[A\n"
              "\x1b[2K  67% done (x)\x1b[A\n"
              "\x1b[2K 100% done (x)\x1b[A\n"
              "\x1b[2K");
}

TEST(ProgressMeterTest, PrintsOnlyWhenThePercentageChanges)
{
    const std::string out = CaptureToFile([] {
        ProgressMeter meter(1000);
        for (int i = 0; i < 11; ++i)
            meter.Step(nullptr);
        meter.EraseLine();   // nothing off a terminal
    });
    EXPECT_EQ(out, "   1% done\n   2% done\n");
}

TEST(ProgressMeterTest, SecondPassAndOverrun)
{
    const std::string out = CaptureToFile([] {
        ProgressMeter meter(2);
        meter.Start();
        meter.Step();
        meter.Step();
        meter.Step();   // stepping past the total goes above 100
        meter.SetTotal(5);
        meter.Start();
        for (int i = 0; i < 5; ++i)
            meter.Step();
    });
    EXPECT_EQ(out,
              "   0% done\n  50% done\n 100% done\n 150% done\n"
              "   0% done\n  20% done\n  40% done\n  60% done\n  80% done\n 100% done\n");
}

// Start alone keeps the percentage of the pass before; SetTotal resets it.
TEST(ProgressMeterTest, StartResetsOnlyTheCount)
{
    const std::string out = CaptureToFile([] {
        ProgressMeter meter(4);
        meter.Step();
        meter.Start();
        meter.Step();   // the threshold already covers this step
        meter.Step();
    });
    EXPECT_EQ(out, "  25% done\n  25% done\n  50% done\n");
}

TEST(ProgressMeterTest, TotalBelowOneCountsAsOne)
{
    const std::string out = CaptureToFile([] {
        ProgressMeter meter(0);
        meter.Start();
        meter.Step("a");
        meter.SetTotal(-3);
        meter.Start();
        meter.Step("b");
    });
    EXPECT_EQ(out, "   0% done\n 100% done (a)\n   0% done\n 100% done (b)\n");
}
