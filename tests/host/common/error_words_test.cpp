// The words a user reads when a Windows call fails. Each case makes a real situation in a folder
// of the test's own, makes there the one call that fails, as the host makes it, and takes the
// words from what that call left behind, as the host's lines do: fileErrorWords for a file or
// folder the line names (the read and write lines of host/files/), lastErrorWords for the rest.
// The whole lines, through every verb, are tests/host/cli/file_messages.sh's.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <string>

#include "common/error_words.h"
#include "common/win32_handle.h"
#include "scratch_folder.h"

namespace {

using host::Win32Handle;

/// What a failed call left: the path it was given and the code it set.
struct Failed {
  std::string path;
  DWORD code;
};

/// A situation made in `folder`, and the call that fails in it.
struct FailureCase {
  const char* name;
  Failed (*fail)(const std::string& folder);
  const char* words;
};

/// Opens `path` for `access`, as the host opens its input (OPEN_EXISTING) and output files.
Failed open(const std::string& path, DWORD access, DWORD disposition, DWORD sharing = FILE_SHARE_READ) {
  const Win32Handle file(
      CreateFileA(path.c_str(), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  const DWORD code = file ? ERROR_SUCCESS : GetLastError();
  return {path, code};
}

/// What a call that returns whether it succeeded left.
Failed outcome(const std::string& path, BOOL succeeded) {
  return {path, succeeded ? ERROR_SUCCESS : GetLastError()};
}

Failed read(const std::string& path) { return open(path, GENERIC_READ, OPEN_EXISTING); }
Failed write(const std::string& path) { return open(path, GENERIC_WRITE, CREATE_ALWAYS); }

void makeFile(const std::string& path) {
  CloseHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

const FailureCase kFailures[] = {
    {"a missing file read", [](const std::string& f) { return read(f + "\\absent.txt"); }, "no such file"},
    {"a file in a missing folder read", [](const std::string& f) { return read(f + "\\absent\\panel.txt"); },
     "no such folder"},
    {"a file written in a missing folder", [](const std::string& f) { return write(f + "\\absent\\x.png"); },
     "no such folder"},
    {"a folder read as a file",
     [](const std::string& f) {
       CreateDirectoryA((f + "\\a-folder").c_str(), nullptr);
       return read(f + "\\a-folder");
     },
     "is a folder"},
    {"a file written over a folder",
     [](const std::string& f) {
       CreateDirectoryA((f + "\\a-folder").c_str(), nullptr);
       return write(f + "\\a-folder");
     },
     "is a folder"},
    {"a file another program holds open, read",
     [](const std::string& f) {
       const std::string path = f + "\\held.txt";
       const Win32Handle held(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
       return read(path);
     },
     "in use by another program"},
    {"a file made anew where one is",
     [](const std::string& f) {
       makeFile(f + "\\there.txt");
       return open(f + "\\there.txt", GENERIC_WRITE, CREATE_NEW);
     },
     "already exists"},
    {"a folder made where one is",
     [](const std::string& f) {
       const std::string path = f + "\\a-folder";
       CreateDirectoryA(path.c_str(), nullptr);
       return outcome(path, CreateDirectoryA(path.c_str(), nullptr));
     },
     "already exists"},
    {"a folder with a file in it removed",
     [](const std::string& f) {
       const std::string path = f + "\\full";
       CreateDirectoryA(path.c_str(), nullptr);
       makeFile(path + "\\inside.txt");
       return outcome(path, RemoveDirectoryA(path.c_str()));
     },
     "the folder is not empty"},
    {"a file written in a folder that is a file",
     [](const std::string& f) {
       makeFile(f + "\\plain.txt");
       return write(f + "\\plain.txt\\x.png");
     },
     "no such folder"},
    {"a file removed as a folder",
     [](const std::string& f) {
       const std::string path = f + "\\plain.txt";
       makeFile(path);
       return outcome(path, RemoveDirectoryA(path.c_str()));
     },
     "not a folder"},
    {"a name longer than a folder takes",
     [](const std::string& f) { return write(f + "\\" + std::string(300, 'n') + ".png"); }, "name too long"},
    {"a name with a character Windows forbids", [](const std::string& f) { return write(f + "\\a|b.png"); },
     "not a valid name"},
};

class ErrorWords : public testing::Test {
 protected:
  void TearDown() override { removeTree(folder_); }

  static void removeTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string inner = path + "\\" + name;
        SetFileAttributesA(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          removeTree(inner);
        else
          DeleteFileA(inner.c_str());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
  }

  const std::string folder_ = test_files::scratchFolder("error-words-");
};

TEST_F(ErrorWords, EachFailedCallReadsInTheWordsOfAShell) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    const Failed failed = c.fail(folder_);
    ASSERT_NE(failed.code, DWORD{ERROR_SUCCESS}) << "the call did not fail";
    EXPECT_EQ(host::fileErrorWords(failed.path, failed.code), c.words) << "Windows error " << failed.code;
  }
}

// A read-only file written; skipped for a user who writes it all the same (root does: the
// case is file_messages.sh's, on a file made immutable).
TEST_F(ErrorWords, AReadOnlyFileWrittenReadsAsPermissionDenied) {
  const std::string path = folder_ + "\\read-only.png";
  makeFile(path);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  const Failed failed = write(path);
  if (failed.code == ERROR_SUCCESS) GTEST_SKIP() << "this user can write a read-only file";
  EXPECT_EQ(host::fileErrorWords(failed.path, failed.code), "permission denied")
      << "Windows error " << failed.code;
}

// A file without read permission: a setting of the kernel's that only its owner may write and
// nobody may read, root included, as Wine sees it on the Linux side.
TEST_F(ErrorWords, AFileWithoutReadPermissionReadsAsPermissionDenied) {
  const std::string path = "Z:\\proc\\sys\\vm\\drop_caches";
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "this machine has no " << path;
  const Failed failed = read(path);
  if (failed.code == ERROR_SUCCESS) GTEST_SKIP() << "this user can read " << path;
  EXPECT_EQ(host::fileErrorWords(failed.path, failed.code), "permission denied")
      << "Windows error " << failed.code;
}

// A failure the host has no words of its own for keeps Windows' text and the code, in one line
// read inside the host's: a write into a pipe whose reader has gone, as the GIF writer's pipe
// does when the writer ends early.
TEST_F(ErrorWords, AFailureWithoutWordsOfItsOwnKeepsWindowsTextAndNumber) {
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
  CloseHandle(reader);
  DWORD wrote = 0;
  const bool written = WriteFile(writer, "frame", 5, &wrote, nullptr);
  const DWORD code = GetLastError();
  CloseHandle(writer);
  ASSERT_FALSE(written);
  ASSERT_EQ(host::plainWords(code), nullptr) << "the host has words for Windows error " << code
                                             << ": the case needs a failure without";
  SetLastError(code);
  const std::string words = host::lastErrorWords();
  const std::string number = " (Windows error " + std::to_string(code) + ")";
  ASSERT_GT(words.size(), number.size()) << words;
  EXPECT_EQ(words.substr(words.size() - number.size()), number) << words;
  EXPECT_EQ(words.find('\n'), std::string::npos) << words;
  EXPECT_TRUE(islower(static_cast<unsigned char>(words[0]))) << words;  // read inside a line
  EXPECT_NE(words.substr(0, words.size() - number.size()), "error") << words;  // Windows' text is there
}

}  // namespace
