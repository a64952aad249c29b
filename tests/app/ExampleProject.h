// The bundled example project (examples/dmel) converted as ./run-example
// converts it, for the tests that run the analysis on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"

namespace ExampleProject {

// The example's folder in the checkout.
inline std::string Folder()
{
    return TestSupport::Examples() + "/dmel";
}

// Copies the example's traces and ACE file into folder, with empty phd_dir/
// and poly_dir/, and runs corvane -nostrip there; corvane's outcome.
inline TestSupport::RunResult Convert(const std::string& folder)
{
    TestSupport::CopyFolder(Folder() + "/chromat_dir", folder + "/chromat_dir");
    TestSupport::CopyFolder(Folder() + "/edit_dir", folder + "/edit_dir");
    TestSupport::MakeDir(folder + "/phd_dir");
    TestSupport::MakeDir(folder + "/poly_dir");
    TestSupport::RunOptions options;
    options.workDir = folder;
    return TestSupport::Run(CORVANE_PROGRAM, {"-nostrip"}, options);
}

// The fixture of tests on copies of the example: it is converted once per
// test suite, into converted.
class ConvertedOnce : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        converted = std::make_unique<TestSupport::TempDir>();
        const TestSupport::RunResult result = Convert(converted->Path());
        ASSERT_EQ(result.status, 0) << result.err;
    }
    static void TearDownTestSuite() { converted.reset(); }

    static inline std::unique_ptr<TestSupport::TempDir> converted;
};

}  // namespace ExampleProject
