// Main of the tests under a real window system: Xvfb with openbox is started and Qt runs on xcb over
// it. Without them the program fails, naming what is missing: what these tests guard (the frames the
// window manager gives, real clicks) is never passed over silently.

#include "tests/support/TestChild.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/DockX11Support.h"
#include "ui/UApplication.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kdstest::IsolateUserSettings();
    std::string why;
    if (!dockx11::Start(why)) {
        std::fprintf(stderr, "the tests under X11 cannot run: %s (scripts/deps.sh installs them)\n",
                     why.c_str());
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int rc = 0;
    {
        TApplication app(argc, argv);
        rc = kdstest::ExitCode(RUN_ALL_TESTS());
    }
    dockx11::Stop();
    return rc;
}
