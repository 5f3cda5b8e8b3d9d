#pragma once
// A test's helper run as a process of its own (a second station, a holder of a lock): the test
// program started again with the environment variable KDS_TEST_CHILD naming the helper, whose main
// then runs that helper alone instead of the cases. A helper is no case: it is neither listed nor
// run among the cases, so it never passes (or skips) as one.
//
//   KDS_TEST_CHILD(LockHolder) { ... }                    // beside the test that starts it
//   kdstest::StartChild(process, "LockHolder", env);      // in the test
//
// Its assertions fail it as they fail a case: the process then ends with 1, else with 0.

#include <QProcess>
#include <QProcessEnvironment>

namespace kdstest {

using TChildMain = void (*)();
// Registers a helper under Name (done by KDS_TEST_CHILD); true.
bool RegisterChild(const char* Name, TChildMain Main);

// Starts this very program as the helper Name, with the variables of Environment.
void StartChild(QProcess& Process, const char* Name,
                QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment());

// For a test program's main, once GoogleTest has taken its arguments: -1 when the process is no
// helper's; else the helper named by KDS_TEST_CHILD is run and its exit code given (2 for a name
// no helper has).
int RunChildIfAsked();

// For a test program's main: the exit code for RUN_ALL_TESTS' Result. Where the program runs under
// CTest (KDS_SKIP_EXIT_CODE set, the code CTest takes for a skipped test), a run in which a case
// skipped and none failed ends with that code, so that a skip within a group of cases shows in
// CTest's summary instead of passing the group in silence.
int ExitCode(int Result);

} // namespace kdstest

#define KDS_TEST_CHILD(Name)                                                                                 \
    static void KdsTestChild_##Name();                                                                       \
    [[maybe_unused]] static const bool KdsTestChildRegistered_##Name =                                       \
        kdstest::RegisterChild(#Name, &KdsTestChild_##Name);                                                 \
    static void KdsTestChild_##Name()
