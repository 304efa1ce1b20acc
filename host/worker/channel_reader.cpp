// Reading the worker's channel (channel_reader.h).
#include "worker/channel_reader.h"

#include <windows.h>

#include "worker/worker_message.h"

namespace host {

/// What the reading thread and the supervisor share; `lock` guards `news`.
struct ChannelReader::Shared {
  CRITICAL_SECTION lock;
  Win32Handle channel;
  // Auto-reset: reads that come before the supervisor waits merge into one wake-up, so a wake-up
  // says only that the state may have changed, not how many messages came.
  Win32Handle activity{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  ChannelNews news;
  explicit Shared(Win32Handle readEnd) : channel(std::move(readEnd)) { InitializeCriticalSection(&lock); }
  ~Shared() { DeleteCriticalSection(&lock); }
};

namespace {

/// Takes one message; false when it is malformed or does not fit what came before.
bool take(ChannelNews& news, const std::string& line) {
  using Kind = WorkerMessage::Kind;
  const auto message = parseWorkerMessage(line);
  // Nothing may follow the exit message, not even a second one.
  if (!message || news.exited) return false;
  switch (message->kind) {
    case Kind::Up: {
      // Only first: module code that says it later is answered as for any other lie.
      const bool first = !news.up && news.replies.empty() && !news.crashed;
      news.up = true;
      return first;
    }
    case Kind::Reply:
      news.replies.push_back(message->text);
      return true;
    case Kind::Exit:
      news.exited = true;
      news.exitStatus = message->status;
      return true;
    case Kind::Crash:
      news.crashed = true;
      news.crash = message->crash;
      return true;
  }
  return false;
}

/// Takes the whole lines at the start of `pending` off it, up to the first malformed one.
void takeLines(ChannelNews& news, std::string& pending) {
  size_t start = 0;
  // With "a\nb\nc" pending, `start` goes 0, 2, 4: "a" and "b" are taken, and "c" stays for the
  // next read to complete.
  for (size_t end; news.malformed.empty() && (end = pending.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = pending.substr(start, end - start);
    // The length is tested first, so an overlong line is never parsed.
    if (line.size() > kLongestMessage || !take(news, line)) news.malformed = line.substr(0, 60);
  }
  pending.erase(0, start);
  // An unfinished line already past the limit is refused now, without waiting for its newline.
  if (pending.size() > kLongestMessage && news.malformed.empty()) news.malformed = pending.substr(0, 60);
}

DWORD WINAPI readChannel(void* context) {
  auto& shared = *static_cast<ChannelReader::Shared*>(context);
  std::string pending;
  char buffer[4096];
  DWORD got = 0;
  // ReadFile fails once every write handle of the pipe is closed, so this process must close its
  // own copy of the write end or the loop never ends.
  while (ReadFile(shared.channel.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    pending.append(buffer, got);
    // Held only while the lines are taken, never across ReadFile: up(), exited() and malformed()
    // would otherwise block for as long as the worker is silent.
    EnterCriticalSection(&shared.lock);
    takeLines(shared.news, pending);
    LeaveCriticalSection(&shared.lock);
    SetEvent(shared.activity.get());
  }
  EnterCriticalSection(&shared.lock);
  if (!pending.empty() && shared.news.malformed.empty()) shared.news.malformed = pending.substr(0, 60);
  LeaveCriticalSection(&shared.lock);
  SetEvent(shared.activity.get());
  return 0;
}

}  // namespace

// `shared_` is declared before `thread_`, so it is complete when the thread starts to use it.
ChannelReader::ChannelReader(Win32Handle readEnd)
    : shared_(std::make_unique<Shared>(std::move(readEnd))),
      thread_(CreateThread(nullptr, 0, readChannel, shared_.get(), 0, nullptr)) {}

ChannelReader::~ChannelReader() {
  // The thread uses `*shared_` until it returns, so it must end before the members are destroyed;
  // this blocks while the pipe's write end is open anywhere.
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

void* ChannelReader::activity() const { return shared_->activity.get(); }

bool ChannelReader::up() const {
  EnterCriticalSection(&shared_->lock);
  const bool up = shared_->news.up;
  LeaveCriticalSection(&shared_->lock);
  return up;
}

bool ChannelReader::exited() const {
  EnterCriticalSection(&shared_->lock);
  const bool exited = shared_->news.exited;
  LeaveCriticalSection(&shared_->lock);
  return exited;
}

bool ChannelReader::malformed() const {
  EnterCriticalSection(&shared_->lock);
  const bool malformed = !shared_->news.malformed.empty();
  LeaveCriticalSection(&shared_->lock);
  return malformed;
}

ChannelNews ChannelReader::finish() {
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
  thread_.close();
  // Moved without the lock, as the thread that writes `news` has ended.
  return std::move(shared_->news);
}

}  // namespace host
