// The main of every test program: runs the tests, then ends the program only once none of its
// threads is still starting.
//
// GoogleTest on Windows starts a watcher thread during the first test, to tidy its thread-locals
// when the test thread ends. A test takes milliseconds, and on a loaded machine that thread may
// not have run at all by then. Ending the process kills every other thread, and Wine crashes the
// whole process with SIGSEGV when the thread it kills is still inside its start-up: the test
// has printed [  PASSED  ] and ctest reports "Exception: SegFault". A thread that the loader has
// attached is past that start-up, and is killed as safely as any running thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "process_threads.h"

namespace {

// Threads the loader has attached and not yet detached; the main thread is never among them.
volatile LONG attachedThreads = 0;

void NTAPI countAttachedThreads(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) InterlockedIncrement(&attachedThreads);
  if (reason == DLL_THREAD_DETACH) InterlockedDecrement(&attachedThreads);
}

}  // namespace

// The loader calls each callback of the program's TLS directory (the .CRT$XL* sections between
// the runtime's start and end markers) on every thread it attaches, from that thread, before
// the thread's own code runs.
extern "C" __attribute__((section(".CRT$XLY"), used))
const PIMAGE_TLS_CALLBACK testMainThreadAttach = countAttachedThreads;

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // A thread that exits leaves the list soon after its detach, so this ends; a thread created
  // suspended and never resumed would keep the program here until ctest's time limit.
  int threads;  // this one and the others
  while ((threads = test_threads::threadsOfThisProcess()) - 1 > attachedThreads) Sleep(1);
  if (threads < 0) std::fprintf(stderr, "test main: cannot list this program's threads\n");
  return result;
}
