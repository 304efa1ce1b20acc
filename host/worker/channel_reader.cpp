// Reading the worker's channel (channel_reader.h).
#include "worker/channel_reader.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "worker/worker_message.h"

namespace host {

/// What the reading thread and the supervisor share; `lock` guards `news`.
struct ChannelReader::Shared {
  CRITICAL_SECTION lock;
  Win32Handle channel;
  Win32Handle activity{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  ChannelNews news;
  explicit Shared(Win32Handle readEnd) : channel(std::move(readEnd)) { InitializeCriticalSection(&lock); }
  ~Shared() { DeleteCriticalSection(&lock); }
  /// What `look` reads of the news, under the lock.
  template <typename Look>
  bool read(Look look) {
    EnterCriticalSection(&lock);
    const bool value = look(news);
    LeaveCriticalSection(&lock);
    return value;
  }
};

void CallMarks::call(int newDepth, const BoardCall& call) {
  depth = newDepth;
  latest = call;
  named.resize(std::min(depth - 1, kNamedCalls));
  if (depth <= kNamedCalls) named.push_back(call);
}

void CallMarks::back(int newDepth) {
  depth = newDepth;
  named.resize(std::min(depth, kNamedCalls));
}

const BoardCall& CallMarks::current() const {
  return depth > 0 && depth <= static_cast<int>(named.size()) ? named[depth - 1] : latest;
}

namespace {

/// How much one read takes off the pipe, and how long the reader pauses between reads.
constexpr DWORD kReadBytes = 64 * 1024;
constexpr DWORD kReadPauseMs = 1;

/// Takes one message; false when it is malformed or does not fit what came before.
bool take(ChannelNews& news, const std::string& line) {
  using Kind = WorkerMessage::Kind;
  const auto message = parseWorkerMessage(line);
  if (!message || news.exited) return false;
  switch (message->kind) {
    case Kind::Up: {
      // Only first: module code that says it later is answered as for any other lie.
      const bool first = !news.up && news.replies.empty() && !news.crashed;
      news.up = true;
      return first;
    }
    case Kind::Call:
      news.calls.call(message->depth, message->call);
      return true;
    case Kind::Back:
      news.calls.back(message->depth);
      return true;
    case Kind::Reply:
      if (news.replies.size() >= kMostReplies || message->text.size() > kMostReplyBytes - news.replyBytes) {
        news.flooded = true;
        return true;
      }
      news.replyBytes += message->text.size();
      news.replies.push_back(message->text);
      return true;
    case Kind::Failure:
      if (news.failure.empty()) news.failure = message->text;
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

/// The reading has stopped: what comes now is dropped.
bool stopped(const ChannelNews& news) { return news.malformed || news.flooded; }

/// Keeps the start of `line`, which is no message, and the call that was running when it was
/// written: the one the call messages before it name.
void noteMalformed(ChannelNews& news, const std::string& line) {
  std::string& start = news.malformed.emplace();
  for (size_t i = 0; i < line.size() && i < 60; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    start += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  news.malformedIn = news.calls.current();
}

/// Takes the whole lines at the start of `pending` off it, up to the first malformed one or the
/// first reply past the bound; drops the rest once the reading has stopped.
void takeLines(ChannelNews& news, std::string& pending) {
  size_t start = 0;
  for (size_t end; !stopped(news) && (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = pending.substr(start, end - start);
    if (line.size() > kLongestMessage || !take(news, line)) noteMalformed(news, line);
  }
  pending.erase(0, start);
  if (pending.size() > kLongestMessage && !stopped(news)) noteMalformed(news, pending);
  if (stopped(news)) pending.clear();
}

/// What the watch reads of the news (supervisor.cpp): it is woken when that changes, and not for
/// the replies and call messages in between, which would wake it at every module call.
struct WatchedNews {
  bool up, exited, malformed, flooded;
  explicit WatchedNews(const ChannelNews& news)
      : up(news.up), exited(news.exited), malformed(news.malformed.has_value()), flooded(news.flooded) {}
  bool operator==(const WatchedNews&) const = default;
};

DWORD WINAPI readChannel(void* context) {
  auto& shared = *static_cast<ChannelReader::Shared*>(context);
  std::string pending;
  std::vector<char> buffer(kReadBytes);
  DWORD got = 0;
  while (ReadFile(shared.channel.get(), buffer.data(), kReadBytes, &got, nullptr) && got > 0) {
    pending.append(buffer.data(), got);
    EnterCriticalSection(&shared.lock);
    const WatchedNews before(shared.news);
    takeLines(shared.news, pending);
    const bool changed = !(WatchedNews(shared.news) == before);
    LeaveCriticalSection(&shared.lock);
    if (changed) SetEvent(shared.activity.get());
    // What the worker writes meanwhile is taken in one read: a read for every call message
    // would cost the Wine server a round trip each.
    Sleep(kReadPauseMs);
  }
  EnterCriticalSection(&shared.lock);
  if (!pending.empty() && !shared.news.malformed) noteMalformed(shared.news, pending);
  LeaveCriticalSection(&shared.lock);
  SetEvent(shared.activity.get());
  return 0;
}

}  // namespace

// `shared_` is declared before `thread_`, so it is complete when the thread starts to use it.
ChannelReader::ChannelReader(Win32Handle readEnd)
    : shared_(std::make_unique<Shared>(std::move(readEnd))),
      thread_(CreateThread(nullptr, 0, readChannel, shared_.get(), 0, nullptr)) {}

namespace {

/// Waits up to `boundMs` for the reading thread to end, cancelling its read at the bound and
/// waiting as long again; true when it has ended.
bool ended(HANDLE thread, uint32_t boundMs) {
  if (WaitForSingleObject(thread, boundMs) == WAIT_OBJECT_0) return true;
  CancelSynchronousIo(thread);
  return WaitForSingleObject(thread, boundMs) == WAIT_OBJECT_0;
}

/// How long the reader's own end waits, when finish was never called: the worker's job has
/// ended by then (supervisor.cpp), so the channel closes at once.
constexpr uint32_t kUnfinishedReaderMs = 2000;

}  // namespace

ChannelReader::~ChannelReader() {
  // A reading thread that never ends keeps what it shares: it is the process's to end.
  if (thread_ && !ended(thread_.get(), kUnfinishedReaderMs)) (void)shared_.release();
}

void* ChannelReader::activity() const { return shared_->activity.get(); }

bool ChannelReader::up() const {
  return shared_->read([](const ChannelNews& news) { return news.up; });
}

bool ChannelReader::exited() const {
  return shared_->read([](const ChannelNews& news) { return news.exited; });
}

bool ChannelReader::malformed() const {
  return shared_->read([](const ChannelNews& news) { return news.malformed.has_value(); });
}

bool ChannelReader::flooded() const {
  return shared_->read([](const ChannelNews& news) { return news.flooded; });
}

ChannelNews ChannelReader::finish(uint32_t boundMs) {
  if (thread_ && ended(thread_.get(), boundMs)) thread_.close();
  EnterCriticalSection(&shared_->lock);
  ChannelNews news = thread_ ? shared_->news : std::move(shared_->news);
  LeaveCriticalSection(&shared_->lock);
  return news;
}

}  // namespace host
