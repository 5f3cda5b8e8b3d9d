// Main of the widget tests: one QApplication on the offscreen platform and isolated settings.
#include "tests/support/TestChild.h"
#include "tests/support/TestSupport.h"
#include "ui/UApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    kdstest::IsolateUserSettings();
    TApplication app(argc, argv);
    TApplication::setOrganizationName(QStringLiteral("Korvane"));
    TApplication::setApplicationName(QStringLiteral("JXW777-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    if (const int child = kdstest::RunChildIfAsked(); child >= 0)
        return child;
    return kdstest::ExitCode(RUN_ALL_TESTS());
}
