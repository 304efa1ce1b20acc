// The Win32 kernel handles the host owns (processes, threads, events, pipe ends, files, file
// mappings, job objects): each held by one Win32Handle, which closes it once, when its owner
// goes. A handle is moved from owner to owner, never copied. HANDLE is a `void*`, so this header
// needs no <windows.h>.
#pragma once

namespace host {

class Win32Handle {
 public:
  Win32Handle() = default;
  /// Takes over `handle`. Null and INVALID_HANDLE_VALUE, what the functions that make handles
  /// return when they fail, make an empty Win32Handle.
  explicit Win32Handle(void* handle);
  Win32Handle(Win32Handle&& other) noexcept;
  Win32Handle& operator=(Win32Handle&& other) noexcept;
  Win32Handle(const Win32Handle&) = delete;
  Win32Handle& operator=(const Win32Handle&) = delete;
  ~Win32Handle();

  /// The handle, still owned here; null when empty.
  void* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  /// Closes the handle now; empty afterwards.
  void close();
  /// Gives the handle up to the caller, who closes it; empty afterwards.
  void* release();

 private:
  void* handle_ = nullptr;
};

}  // namespace host
