// Owning Win32 handles (win32_handle.h).
#include "common/win32_handle.h"

#include <windows.h>

#include <utility>

namespace host {

// Keeps "empty" to a single value, null, which is all that close and the moves have to test or
// leave behind.
Win32Handle::Win32Handle(void* handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}

Win32Handle::Win32Handle(Win32Handle&& other) noexcept : handle_(other.release()) {}

Win32Handle& Win32Handle::operator=(Win32Handle&& other) noexcept {
  // Otherwise a self-move would close the handle it is meant to keep.
  if (this != &other) {
    close();
    handle_ = other.release();
  }
  return *this;
}

Win32Handle::~Win32Handle() { close(); }

void Win32Handle::close() {
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
}

void* Win32Handle::release() { return std::exchange(handle_, nullptr); }

}  // namespace host
