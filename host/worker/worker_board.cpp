// Names on the worker's board: see worker_board.h.
#include "worker/worker_board.h"

#include <atomic>

namespace host {
namespace {

/// The board's count, shared with the other process: it is only ever touched as an atomic.
std::atomic_ref<int32_t> shared(const WorkerBoard& board, int32_t WorkerBoard::*count) {
  // std::atomic_ref needs an object that is not const, so the cast lets the readers, which hold a
  // const board, share this helper; they only load through it.
  return std::atomic_ref<int32_t>(const_cast<WorkerBoard&>(board).*count);
}

template <size_t N>
void copyName(char (&field)[N], const char* text) {
  // Stops one short of N to keep room for the terminator: a 200-byte field holds at most 199
  // characters. A null text leaves an empty name.
  size_t length = 0;
  // Line breaks and tabs would break the one line a failure is reported in.
  for (; text && text[length] && length + 1 < N; ++length)
    field[length] = text[length] == '\n' || text[length] == '\r' || text[length] == '\t' ? ' ' : text[length];
  field[length] = 0;
}

template <size_t N>
std::string readName(const char (&field)[N]) {
  std::string text;
  // The bound on N ends the read even when the field holds no terminator.
  for (size_t i = 0; i < N && field[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return text;
}

}  // namespace

BoardCall readBoardCall(const WorkerBoard::Call& call) {
  return {.file = readName(call.file), .what = readName(call.what)};
}

BoardCounts readCounts(const WorkerBoard& board) {
  BoardCounts counts;
  counts.depth = shared(board, &WorkerBoard::depth).load(std::memory_order_acquire);
  counts.waiting = shared(board, &WorkerBoard::waiting).load(std::memory_order_acquire);
  counts.steps = shared(board, &WorkerBoard::steps).load(std::memory_order_relaxed);
  return counts;
}

void step(WorkerBoard& board) {
  const auto steps = shared(board, &WorkerBoard::steps);
  // A load and a separate store, not one atomic add: the count holds only while one thread at a
  // time writes it. The store is a release because no later change publishes this step.
  steps.store(steps.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void stepAndChange(WorkerBoard& board, int32_t WorkerBoard::*count, int32_t change) {
  const auto steps = shared(board, &WorkerBoard::steps);
  steps.store(steps.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  const auto changed = shared(board, count);
  changed.store(changed.load(std::memory_order_relaxed) + change, std::memory_order_release);
}

int runningCalls(const WorkerBoard& board) {
  const int32_t depth = shared(board, &WorkerBoard::depth).load(std::memory_order_acquire);
  return depth < 0 ? 0 : depth;
}

BoardCall currentCall(const WorkerBoard& board) {
  const int depth = runningCalls(board);
  // The depth is loaded once, so the value checked is the value used as index, even if the worker
  // changes it meanwhile. Depth 8 reads calls[7]; 0 or 9 falls back to the latest call.
  return readBoardCall(depth > 0 && depth <= WorkerBoard::kNamedCalls ? board.calls[depth - 1] : board.latest);
}

void writeBoardCall(WorkerBoard::Call& call, const char* file, const char* what) {
  copyName(call.file, file);
  copyName(call.what, what);
}

}  // namespace host
