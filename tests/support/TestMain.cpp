// Main of the tests that need no windows: a QCoreApplication and isolated settings.
#include "tests/support/TestChild.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    kdstest::IsolateUserSettings();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane"));
    QCoreApplication::setApplicationName(QStringLiteral("JXW777-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    if (const int child = kdstest::RunChildIfAsked(); child >= 0)
        return child;
    return kdstest::ExitCode(RUN_ALL_TESTS());
}
