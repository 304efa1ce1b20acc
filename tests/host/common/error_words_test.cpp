// Windows error codes in the words the host's one-line errors use.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/error_words.h"
#include "scratch_folder.h"

namespace {

struct WordsCase {
  DWORD code;
  const char* words;
};

const WordsCase kWordsCases[] = {
    {ERROR_FILE_NOT_FOUND, "no such file"},
    {ERROR_PATH_NOT_FOUND, "no such folder"},
    {ERROR_ACCESS_DENIED, "permission denied"},
    {ERROR_DISK_FULL, "disk full"},
    {ERROR_HANDLE_DISK_FULL, "disk full"},
    {ERROR_SHARING_VIOLATION, "in use by another program"},
    {ERROR_DIRECTORY, "not a folder"},
};

TEST(ErrorWords, CommonFailuresInPlainWords) {
  for (const WordsCase& c : kWordsCases) EXPECT_EQ(host::errorWords(c.code), c.words) << c.code;
}

TEST(ErrorWords, OtherCodesKeepWindowsTextAndNumber) {
  const std::string words = host::errorWords(ERROR_NO_DATA);
  EXPECT_NE(words.find(" (Windows error 232)"), std::string::npos) << words;
  EXPECT_EQ(words.find('\n'), std::string::npos) << words;
  EXPECT_NE(words.substr(0, words.find(" (")), "error") << words;  // Windows' text is there
}

TEST(ErrorWords, AFolderWhereAFileWasMeantIsNamedSo) {
  const std::string folder = test_files::scratchFolder("error-words-");
  EXPECT_EQ(host::fileErrorWords(folder, ERROR_ACCESS_DENIED), "is a folder");
  EXPECT_EQ(host::fileErrorWords(folder + "\\missing.txt", ERROR_FILE_NOT_FOUND), "no such file");
  EXPECT_EQ(host::fileErrorWords(folder + "\\no\\such.txt", ERROR_PATH_NOT_FOUND), "no such folder");
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
