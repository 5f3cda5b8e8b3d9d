/*
 * Runs a test body in a fresh copy of the test program whose memory is capped. The first call, in
 * the parent, starts the same program filtered to the current test, with ChildVariable set. In the
 * child the test reaches the same call again, caps its address space at its present use plus
 * CapMegabytes (or, under AddressSanitizer, leaves the cap to ASAN_OPTIONS), and runs Body. The
 * parent returns whether the child ended normally with code 0, and prints the child's output when
 * it did not.
 */
#include "tests/support/MemoryCap.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <iostream>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Detected through GCC's macro or Clang's __has_feature. Under it the RLIMIT_AS cap is not set,
// and the allocator limit in ASAN_OPTIONS stands in for it.
#define KDS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KDS_ASAN 1
#endif
#endif

namespace {
constexpr const char* ChildVariable = "KDS_MEMORY_CAP_CHILD";

#ifndef KDS_ASAN
// The address space the process holds now, in bytes.
rlim_t CurrentAddressSpace() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The first field of statm is the total size in pages; multiplied by the page size it gives
    // bytes. An unreadable file gives 0.
    const QByteArray pages = statm.readAll().split(' ').value(0);
    return rlim_t(pages.toULongLong()) * rlim_t(sysconf(_SC_PAGESIZE));
}
#endif
} // namespace

bool kdstest::RunUnderMemoryCap(int CapMegabytes, const std::function<void()>& Body) {
    if (qEnvironmentVariableIsSet(ChildVariable)) {
#ifndef KDS_ASAN
        // The cap measures growth from this point: for example, 300 MiB already held with a cap of
        // 64 gives a limit of 364 MiB. Soft and hard limits are both set, so the child cannot
        // raise them again.
        const rlim_t limit = CurrentAddressSpace() + rlim_t(CapMegabytes) * 1024 * 1024;
        const rlimit cap{limit, limit};
        if (setrlimit(RLIMIT_AS, &cap) != 0)
            ADD_FAILURE() << "no address space limit";
#endif
        Body();
        return true;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite.Name runs this case alone in the child, where it calls this function again and takes
    // the first branch.
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(ChildVariable), QStringLiteral("1"));
    // The child's exit tells whether the case passed, never a skip under CTest.
    environment.remove(QStringLiteral("KDS_SKIP_EXIT_CODE"));
    QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Appended to any options already set, so the caller's own options are kept;
    // allocator_may_return_null=0 makes an allocation above the cap end the child instead of
    // returning null.
    asan += QStringLiteral(":max_allocation_size_mb=%1:allocator_may_return_null=0").arg(CapMegabytes);
    environment.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {filter});
    // After 120 s the child is killed and reaped before the failure is reported.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        ADD_FAILURE() << "the capped run did not finish";
        return false;
    }
    // A child ended by a signal counts as failed, whatever its exit code.
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!passed)
        std::cerr << child.readAll().toStdString();
    return passed;
}
