// Command lines as the host writes them for the processes it starts: each argument quoted so that
// the child's C runtime splits it back out unchanged (the worker's own check of that is
// supervisor_test.cpp's), the program's name taken literally; and the handles the host owns,
// closed once.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <utility>

#include "common/child_process.h"
#include "common/win32_handle.h"

namespace {

// Compares command-line text with expected strings, checks the reason given for a failed start,
// and follows real Windows handles through moves and release. Quoting is tested first on single
// arguments, then on whole lines, where the program's name follows a different rule from the rest.
// The handle tests create events and ask Windows through isOpen whether a handle still works, so
// closing is seen from outside the wrapper.
struct QuotingCase {
  const char* what;
  const char* argument;
  const char* quoted;
};

// Quotes are added for an empty argument, white space or a double quote. Backslashes double only
// before a double quote, the closing one included, and an inner quote takes one more: two
// backslashes and a quote become five backslashes and a quote.
const QuotingCase kQuoting[] = {
    {"a plain word as it is", "plain", "plain"},
    {"the empty argument", "", R"("")"},
    {"a space", "two words", R"("two words")"},
    {"a tab", "tab\tafter", "\"tab\tafter\""},
    {"a line break", "line\nbreak", "\"line\nbreak\""},
    {"double quotes escaped", R"(say "hi")", R"("say \"hi\"")"},
    {"a lone double quote", R"(")", R"("\"")"},
    {"backslashes in a word stand for themselves", R"(C:\dir\file)", R"(C:\dir\file)"},
    {"a trailing backslash in a word", R"(C:\dir\)", R"(C:\dir\)"},
    {"a trailing backslash before the closing quote doubled", R"(C:\Program Files\)",
     R"("C:\Program Files\\")"},
    {"a backslash before a double quote doubled", R"(a\"b)", R"("a\\\"b")"},
    {"two backslashes before a double quote doubled", R"(\\")", R"("\\\\\"")"},
    {"backslashes before a space as they are", R"(\\ \\)", R"("\\ \\\\")"},
};

// GoogleTest finds this overload by the type's namespace and prints the case's description in its
// messages.
void PrintTo(const QuotingCase& c, std::ostream* out) { *out << c.what; }

class Quoting : public testing::TestWithParam<QuotingCase> {};

TEST_P(Quoting, ArgumentIsWrittenSoThatItIsReadBackUnchanged) {
  EXPECT_EQ(host::quotedArgument(GetParam().argument), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(Arguments, Quoting, testing::ValuesIn(kQuoting));

TEST(CommandLine, ProgramInQuotesTakenLiterallyThenEachArgumentQuoted) {
  EXPECT_EQ(host::commandLine({R"(C:\Program Files\gaugehost.exe)", "--worker", "a b", "", R"(x\)"}),
            R"("C:\Program Files\gaugehost.exe" --worker "a b" "" x\)");
  // The program is quoted even without a space in its path, while /desktop stays bare.
  EXPECT_EQ(host::commandLine({R"(C:\windows\system32\explorer.exe)", "/desktop"}),
            R"("C:\windows\system32\explorer.exe" /desktop)");
}

TEST(StartProcess, AProgramThatIsNotThereFailsWithWhatWindowsSaid) {
  // The folder exists and the file does not, hence "no such file" and not "no such folder".
  const auto started = host::startProcess({.args = {"C:\\windows\\no-such-program.exe"}});
  EXPECT_FALSE(started);
  EXPECT_EQ(started.reason(), "no such file");
}

// Windows may give a closed handle's value to a new object, so ask before anything else is opened.
bool isOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

TEST(Win32Handle, ClosesItsHandleOnceWhenItsLastOwnerGoes) {
  const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  {
    host::Win32Handle first(event);
    host::Win32Handle second(std::move(first));
    // The moved-from wrapper must be empty, or both destructors would close the same event.
    EXPECT_FALSE(first);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), event);
    EXPECT_TRUE(isOpen(event));
  }
  EXPECT_FALSE(isOpen(event));
}

TEST(Win32Handle, MovingOntoAHandleClosesTheOneItHeld) {
  host::Win32Handle held(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  host::Win32Handle other(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  // The raw values are kept because the move changes what both wrappers return.
  const HANDLE former = held.get(), moved = other.get();
  held = std::move(other);
  EXPECT_FALSE(isOpen(former));
  EXPECT_EQ(held.get(), moved);
  EXPECT_TRUE(isOpen(moved));
}

TEST(Win32Handle, ReleasedHandleIsTheCallersAndFailedOnesAreEmpty) {
  host::Win32Handle held(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  const HANDLE released = held.release();
  EXPECT_FALSE(held);
  EXPECT_TRUE(isOpen(released));
  // After release no wrapper closes the event, so the test does.
  CloseHandle(released);
  // Windows calls report failure with either value: CreateFile with INVALID_HANDLE_VALUE,
  // CreateEvent with null.
  EXPECT_FALSE(host::Win32Handle(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(host::Win32Handle(nullptr));
}

}  // namespace
