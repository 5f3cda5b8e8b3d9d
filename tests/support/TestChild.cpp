/*
 * Keeps a table of helper functions by name, which KDS_TEST_CHILD fills during static
 * initialization, and lets a test program start itself again as one of them. StartChild names the
 * helper in KDS_TEST_CHILD; main calls RunChildIfAsked, which runs that helper and turns its
 * assertions into the exit code. ExitCode turns a run with skips and no failures into the skip
 * code CTest expects.
 */
#include "tests/support/TestChild.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace kdstest {
namespace {
// A static local object exists before first use, so registrations from other files' static
// initializers never find it unbuilt.
std::map<std::string, TChildMain>& Children() {
    static std::map<std::string, TChildMain> children;
    return children;
}
} // namespace

bool RegisterChild(const char* Name, TChildMain Main) {
    // A second registration under the same name replaces the first.
    Children()[Name] = Main;
    return true;
}

void StartChild(QProcess& Process, const char* Name, QProcessEnvironment Environment) {
    Environment.insert(QStringLiteral("KDS_TEST_CHILD"), QString::fromLatin1(Name));
    // The helper's exit tells its own result, never a skip.
    Environment.remove(QStringLiteral("KDS_SKIP_EXIT_CODE"));
    Process.setProcessEnvironment(Environment);
    // No arguments: the helper is chosen by the environment variable alone.
    Process.start(QCoreApplication::applicationFilePath(), {});
}

int RunChildIfAsked() {
    const char* name = std::getenv("KDS_TEST_CHILD");
    if (!name || !*name)
        return -1;
    const auto child = Children().find(name);
    if (child == Children().end()) {
        std::fprintf(stderr, "no test helper is named %s\n", name);
        return 2;
    }
    child->second();
    // Assertions made outside any case are recorded in the ad hoc result, which decides 1 or 0.
    return ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 1 : 0;
}

int ExitCode(int Result) {
    const char* code = std::getenv("KDS_SKIP_EXIT_CODE");
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    // For example, Result 0 with KDS_SKIP_EXIT_CODE set to 77, two cases skipped and none failed
    // returns 77; any failure, or a variable that is unset or empty, keeps Result.
    if (Result == 0 && code && *code && run.skipped_test_count() > 0 && run.failed_test_count() == 0)
        return std::atoi(code);
    return Result;
}

} // namespace kdstest
