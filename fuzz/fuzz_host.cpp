// gaugehost_fuzz: a seeded mutation run of the stand-in host over damaged copies of the built
// modules, classifying every outcome. Not a test of the suite: scripts/fuzz-host.sh runs it.
//
//   gaugehost_fuzz run MODE SEED FROM TO MODULE_DIR SCRATCH_DIR   supervise inputs FROM..TO-1
//   gaugehost_fuzz make SEED INDEX MODULE_DIR OUT.gau              write one input, to reproduce it
//
// MODE is inspect, trace or render. Input INDEX of SEED is always the same bytes. The supervisor
// runs the inputs in a child process of its own (the same program), chunk after chunk, reading
// its progress in shared memory and one verdict line per input from a file; a child that dies
// or makes no progress within the time limit (FUZZ_TIME_LIMIT_MS, 10 s) is ended and its input
// counted, and the next child goes on after it. The child plays the command: each input runs
// the verb exactly as gaugehost does, inspect in the child itself (it runs no module code) with
// its Install step in a worker, trace and render wholly in a worker; the workers are this same
// program (`--worker`), supervised as gaugehost supervises its own. stdout and stderr are
// captured in files, and each input is judged:
//   accepted      exit 0, clean output (inspect: the dump; render: a PNG)
//   refused       exit 1 and one line naming the file, from the checks before any module code
//   module fault  exit 1 and one line naming the file, from or after module code
//   loader refused  exit 1: LoadLibraryA refused a file that the checks passed (or its entry
//                 point failed)
//   worker crash or hang in host code
//                 exit 1 and the one line the command prints when the worker's own code
//                 crashed, or made no progress, after module code ran in it (which may have
//                 damaged it): contained, and listed to be looked at; so is a crash that the
//                 command cannot tell whose it is
//   host failure  a crash or hang of the child, or broken output (an exit status other than 0
//                 or 1, an error line not naming the file, more than one line, bytes that are
//                 no text), or a mismatch: the loaded module fails a check that the hand-mapped
//                 one passed, or passes one that it failed
// The child runs module code itself only while the judge loads a failed file again to tell the
// loader's refusal from a gauge fault: a crash or hang then is counted apart, as the module's.
// The workers' time limit is set well inside this program's own, so that a module that loops
// ends as the fault that the command reports, not as a hang here.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cli/verbs.h"
#include "common/child_process.h"
#include "common/win32_handle.h"
#include "module/image.h"
#include "worker/worker.h"
#include "worker/worker_message.h"

namespace {

const char* const kModules[] = {"VELK_TORVANE_RPM.gau", "Quon.Oil.gau", "k.throttle.gau", "k.mixture.gau"};

DWORD timeLimitMs() {
  const char* text = std::getenv("FUZZ_TIME_LIMIT_MS");
  return text ? static_cast<DWORD>(std::strtoul(text, nullptr, 10)) : 10000;
}

// ---------------------------------------------------------------------------------------------
// Inputs

/// splitmix64: a small generator whose stream depends only on its seed.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint64_t n) { return n ? static_cast<uint32_t>(next() % n) : 0; }
};

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t word(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, &b[at], 4);
  return v;
}

/// The file range of the section that holds RVA 0x2000 (the records), or the whole file.
std::pair<size_t, size_t> recordBytes(const std::vector<uint8_t>& b) {
  const size_t nt = word(b, 0x3C);
  const size_t table = nt + 24 + (word(b, nt + 20) & 0xFFFF);
  for (size_t i = 0, n = word(b, nt + 4) >> 16; i < n; ++i) {
    const size_t s = table + 40 * i;
    if (word(b, s + 12) == 0x2000 && word(b, s + 20) + word(b, s + 16) <= b.size())
      return {word(b, s + 20), word(b, s + 16)};
  }
  return {0, b.size()};
}

uint32_t interesting(Random& r, const std::vector<uint8_t>& b) {
  const size_t nt = word(b, 0x3C);
  const uint32_t base = word(b, nt + 52), size = word(b, nt + 80);
  const uint32_t values[] = {0, 1, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0xFFFF, 0x10000, 0x1000,
                             0x15000, base, base + r.below(size), base + size, r.below(size),
                             static_cast<uint32_t>(r.next())};
  return values[r.below(std::size(values))];
}

/// The file offset of `rva`, through the section that holds it, or 0 when none does.
size_t fileOffset(const std::vector<uint8_t>& b, uint32_t rva) {
  const size_t nt = word(b, 0x3C);
  const size_t table = nt + 24 + (word(b, nt + 20) & 0xFFFF);
  for (size_t i = 0, n = word(b, nt + 4) >> 16; i < n; ++i) {
    const size_t s = table + 40 * i;
    const uint32_t start = word(b, s + 12), raw = word(b, s + 16), at = word(b, s + 20);
    if (rva >= start && rva - start < raw && at + size_t{raw} <= b.size()) return at + (rva - start);
  }
  return 0;
}

/// Where data directory `i` (2 resources, 5 base relocations) is, in the file and in the image.
struct Directory {
  size_t entry;  // file offset of its RVA and Size in the optional header
  uint32_t rva, size;
  size_t at;  // file offset of its first byte, 0 when it is not in the file
};

Directory directory(const std::vector<uint8_t>& b, int i) {
  const size_t entry = word(b, 0x3C) + 24 + 96 + 8 * static_cast<size_t>(i);
  const uint32_t rva = word(b, entry), size = word(b, entry + 4);
  return {entry, rva, size, rva ? fileOffset(b, rva) : 0};
}

void putWordAt(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (at + 4 <= b.size()) std::memcpy(&b[at], &v, 4);
}

void putHalfAt(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  if (at + 2 <= b.size()) std::memcpy(&b[at], &v, 2);
}

template <typename T, size_t N>
T pick(Random& r, const T (&values)[N]) {
  return values[r.below(N)];
}

/// A relocation block as the file holds it.
struct RelocationBlock {
  size_t at;  // file offset of its header
  uint32_t page, size;
};

std::vector<RelocationBlock> relocationBlocks(const std::vector<uint8_t>& b, const Directory& d) {
  std::vector<RelocationBlock> blocks;
  for (size_t at = d.at, end = d.at + d.size; d.at && at + 8 <= end && at + 8 <= b.size();) {
    const uint32_t size = word(b, at + 4);
    blocks.push_back({at, word(b, at), size});
    if (size < 8) break;
    at += size;
  }
  return blocks;
}

/// Adds `delta` to every word the relocation directory names, as a linker that put the module
/// at another base would have written them.
void applyRelocations(std::vector<uint8_t>& b, uint32_t delta) {
  for (const RelocationBlock& block : relocationBlocks(b, directory(b, 5))) {
    for (size_t e = block.at + 8; block.size >= 8 && e + 2 <= block.at + block.size && e + 2 <= b.size(); e += 2) {
      const uint32_t entry = word(b, e) & 0xFFFF;
      const size_t at = entry >> 12 == 3 ? fileOffset(b, block.page + (entry & 0xFFF)) : 0;
      if (at) putWordAt(b, at, word(b, at) + delta);
    }
  }
}

/// The module moved to another preferred base, its relocations kept, so that whoever maps it
/// where that base is taken must relocate it: bases the host's process holds (its program at
/// 0x400000), low and high ones, ones that overlap the module's own, and ones not on a 64 KiB
/// boundary. Mostly the relocated words are moved with it, as a linker would have written them;
/// now and then they are left as they were, pointing into the old base.
std::string moveBase(Random& r, std::vector<uint8_t>& b) {
  const size_t field = word(b, 0x3C) + 52;
  const uint32_t base = word(b, field);
  const uint32_t bases[] = {0x400000,   0x410000,   0x600000,   0x10000,    0x20000,
                            0x110000,   0x7B000000, 0x7FFD0000, 0x7FFF0000, 0x80000000,
                            0xFFFF0000, 0xFFFE0000, base + 0x10000, base - 0x10000,
                            0x60000000, static_cast<uint32_t>(r.next()) & 0x7FFF0000,
                            0x401000,   0x12345,    base + 0x1000, 0};
  const uint32_t moved = pick(r, bases);
  const bool stale = r.below(5) == 0;
  if (!stale) applyRelocations(b, moved - base);
  putWordAt(b, field, moved);
  char how[60];
  std::snprintf(how, sizeof how, "moved to 0x%08X%s", moved, stale ? ", its words not" : "");
  return how;
}

/// One edit of the relocation directory: block sizes, page RVAs, entry types and offsets, the
/// directory's own RVA and size, or a block that relocates the next block's header.
std::string damageRelocation(Random& r, std::vector<uint8_t>& b) {
  const Directory d = directory(b, 5);
  const std::vector<RelocationBlock> blocks = relocationBlocks(b, d);
  if (blocks.empty()) return "no relocation blocks";
  const uint32_t image = word(b, word(b, 0x3C) + 80);
  const size_t k = r.below(blocks.size());
  const RelocationBlock& block = blocks[k];
  const size_t entries = block.size >= 8 ? (block.size - 8) / 2 : 0;
  const size_t entry = block.at + 8 + 2 * r.below(std::max<size_t>(entries, 1));
  const uint32_t used = static_cast<uint32_t>(block.at - d.at);
  switch (r.below(7)) {
    case 0: {
      const uint32_t sizes[] = {0, 1, 2, 4, 7, 9, 10, block.size + 2, block.size + 8, d.size - used + 8,
                                d.size - used + 0x1000, 0x1008, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
      putWordAt(b, block.at + 4, pick(r, sizes));
      return "relocation block " + std::to_string(k) + " size";
    }
    case 1: {
      const uint32_t pages[] = {0, image, image - 0x1000, image - 2, 0xFFFFF000, 0x7FFFF000,
                                d.rva & ~0xFFFu, block.page + 0x1000, 0x123,
                                r.below(image + 0x10000) & ~0xFFFu};
      putWordAt(b, block.at, pick(r, pages));
      return "relocation block " + std::to_string(k) + " page";
    }
    case 2: {
      const uint16_t types[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15};
      putHalfAt(b, entry, static_cast<uint16_t>((pick(r, types) << 12) | (word(b, entry) & 0xFFF)));
      return "relocation block " + std::to_string(k) + " entry type";
    }
    case 3: {
      const uint16_t offsets[] = {0xFFF, 0xFFE, 0xFFD, 0xFFC, 0, static_cast<uint16_t>(r.below(0x1000))};
      putHalfAt(b, entry, static_cast<uint16_t>(0x3000 | pick(r, offsets)));
      return "relocation block " + std::to_string(k) + " entry offset";
    }
    case 4: {
      // The block's first entry names the next block's VirtualAddress or SizeOfBlock (its own
      // header when it is the last), so that relocating moves the relocation data itself.
      const size_t next = k + 1 < blocks.size() ? k + 1 : k;
      const uint32_t target = d.rva + static_cast<uint32_t>(blocks[next].at - d.at) + 4 * r.below(2);
      putWordAt(b, block.at, target & ~0xFFFu);
      if (block.size >= 10) putHalfAt(b, block.at + 8, static_cast<uint16_t>(0x3000 | (target & 0xFFF)));
      return "relocation block " + std::to_string(k) + " relocates block " + std::to_string(next) + "'s header";
    }
    case 5: {
      const uint32_t sizes[] = {0, 4, 8, 9, d.size - 2, d.size + 8, d.size + 0x1000, 0xFFFFFFFF};
      const uint32_t rvas[] = {d.rva + 2, d.rva + 1, d.rva - 8, image - 4, image, 0x1000, 0};
      if (r.below(2)) putWordAt(b, d.entry + 4, pick(r, sizes));
      else putWordAt(b, d.entry, pick(r, rvas));
      return "relocation directory";
    }
    default:
      putWordAt(b, block.at + 4, block.size + 8 * (1 + r.below(4)));
      return "relocation block " + std::to_string(k) + " runs into the next";
  }
}

/// The resource tree as the file holds it: its directories and its entries, by offset from the
/// start of the resource data.
struct ResourceTree {
  Directory d;
  size_t room = 0;  // bytes of resource data in the file
  std::vector<uint32_t> tables, entries, dataEntries;
};

ResourceTree resourceTree(const std::vector<uint8_t>& b) {
  ResourceTree t;
  t.d = directory(b, 2);
  if (!t.d.at) return t;
  t.room = std::min<size_t>(t.d.size, b.size() - t.d.at);
  std::vector<std::pair<uint32_t, int>> pending{{0, 0}};
  while (!pending.empty() && t.tables.size() < 4096 && t.entries.size() < 20000) {
    const auto [table, depth] = pending.back();
    pending.pop_back();
    if (table + 16 > t.room || depth > 3) continue;
    t.tables.push_back(table);
    const size_t n = (word(b, t.d.at + table + 12) & 0xFFFF) + (word(b, t.d.at + table + 12) >> 16);
    for (size_t i = 0; i < n && i < 20000 && table + 16 + 8 * i + 8 <= t.room; ++i) {
      const uint32_t entry = static_cast<uint32_t>(table + 16 + 8 * i);
      const uint32_t target = word(b, t.d.at + entry + 4);
      t.entries.push_back(entry);
      if (target & 0x80000000) pending.push_back({target & 0x7FFFFFFF, depth + 1});
      else if (target + 16 <= t.room) t.dataEntries.push_back(target);
    }
  }
  return t;
}

/// Rewrites the resource data as `levels` tables of `fanOut` entries each, every entry of a
/// table naming the one table below it (the subtables shared), the last level naming one data
/// entry: fanOut^levels leaves from a few kilobytes. Keeps the first data entry there was.
std::string fanOut(Random& r, std::vector<uint8_t>& b, const ResourceTree& t) {
  const uint32_t deeper = r.below(2);
  const uint32_t levels = 3 + deeper * r.below(4);
  const uint32_t counts[] = {50, 100, 144, 200, 1000, 4000, 0xFFFF};
  const size_t fits = (t.room - 16) / levels / 8 - 2;
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(pick(r, counts), fits));
  uint8_t leaf[16] = {};
  if (!t.dataEntries.empty()) std::memcpy(leaf, &b[t.d.at + t.dataEntries[0]], 16);
  const uint32_t table = 16 + 8 * n;
  for (uint32_t level = 0; level < levels; ++level) {
    const size_t at = t.d.at + level * table;
    std::memset(&b[at], 0, 16);
    putHalfAt(b, at + 14, static_cast<uint16_t>(n));
    const uint32_t below = level + 1 < levels ? 0x80000000 | ((level + 1) * table) : levels * table;
    for (uint32_t i = 0; i < n; ++i) {
      putWordAt(b, at + 16 + 8 * i, level == 0 && i == 0 ? 2 : i + 1);
      putWordAt(b, at + 20 + 8 * i, below);
    }
  }
  std::memcpy(&b[t.d.at + levels * table], leaf, 16);
  return "resource fan-out " + std::to_string(n) + "^" + std::to_string(levels);
}

/// A chain of `depth` tables of one entry each, hung below a leaf entry: nesting past the
/// three levels the format has.
std::string deepNesting(Random& r, std::vector<uint8_t>& b, const ResourceTree& t) {
  const uint32_t depths[] = {1, 2, 5, 64, 1000};
  const uint32_t depth = static_cast<uint32_t>(std::min<size_t>(pick(r, depths), t.room / 48));
  const uint32_t start = static_cast<uint32_t>((t.room - 24 * depth) & ~3u);
  for (uint32_t i = 0; i < depth; ++i) {
    const size_t at = t.d.at + start + 24 * i;
    std::memset(&b[at], 0, 24);
    putHalfAt(b, at + 14, 1);
    putWordAt(b, at + 16, 1);
    putWordAt(b, at + 20, i + 1 < depth ? 0x80000000 | (start + 24 * (i + 1)) : 0x80000000 | start);
  }
  if (r.below(2)) putWordAt(b, t.d.at + start + 24 * (depth - 1) + 20, t.dataEntries.empty() ? 0 : t.dataEntries[0]);
  const uint32_t entry = t.entries[r.below(t.entries.size())];
  putWordAt(b, t.d.at + entry + 4, 0x80000000 | start);
  return "resource nesting " + std::to_string(depth) + " below entry " + std::to_string(entry);
}

/// One edit of the resource directory: counts, entries that point back at a table (cycles) or
/// at another's (shared subtables), huge fan-outs, data entries larger than the file or
/// outside the image, nesting past three levels, names out of range, the directory itself.
std::string damageResource(Random& r, std::vector<uint8_t>& b) {
  const ResourceTree t = resourceTree(b);
  if (t.room < 256 || t.entries.empty()) return "no resource tree";
  const uint32_t table = t.tables[r.below(t.tables.size())];
  const uint32_t entry = t.entries[r.below(t.entries.size())];
  const uint32_t room = static_cast<uint32_t>(t.room);
  const std::string where = " at " + std::to_string(entry);
  switch (r.below(9)) {
    case 0: {
      const uint16_t counts[] = {0xFFFF, 0x8000, 1000, 200, 1, 0};
      putHalfAt(b, t.d.at + table + 12 + 2 * r.below(2), pick(r, counts));
      return "resource table count at " + std::to_string(table);
    }
    case 1: {
      // A table at or above the entry's own: the root, or the table that holds it.
      const uint32_t back = r.below(2) ? 0 : *std::prev(std::upper_bound(t.tables.begin(), t.tables.end(), entry));
      putWordAt(b, t.d.at + entry + 4, 0x80000000 | back);
      return "resource cycle" + where;
    }
    case 2:
      putWordAt(b, t.d.at + entry + 4, 0x80000000 | table);
      return "resource shared table" + where;
    case 3:
      return fanOut(r, b, t);
    case 4: {
      if (t.dataEntries.empty()) return "no resource data entry";
      const uint32_t data = t.dataEntries[r.below(t.dataEntries.size())];
      const uint32_t sizes[] = {static_cast<uint32_t>(b.size()) + 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000,
                                room + 1, word(b, t.d.at + data + 4) * 2, 0x10000000};
      putWordAt(b, t.d.at + data + 4, pick(r, sizes));
      return "resource data entry at " + std::to_string(data) + ", size";
    }
    case 5: {
      if (t.dataEntries.empty()) return "no resource data entry";
      const uint32_t data = t.dataEntries[r.below(t.dataEntries.size())];
      const uint32_t image = word(b, word(b, 0x3C) + 80);
      const uint32_t rvas[] = {0, image, image - 4, 0xFFFFFFFF, t.d.rva - 16, t.d.rva + room - 2, 0x1000};
      putWordAt(b, t.d.at + data, pick(r, rvas));
      return "resource data entry at " + std::to_string(data) + ", RVA";
    }
    case 6:
      return deepNesting(r, b, t);
    case 7: {
      const uint32_t offsets[] = {room, room - 4, room - 15, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000 | room,
                                  0x80000000 | (room - 8), 0x80000000 | (table + 2), entry | 1};
      const uint32_t names[] = {0x80000000 | room, 0x80000000 | (room - 1), 0x80000000 | table, 0xFFFFFFFF};
      if (r.below(3)) putWordAt(b, t.d.at + entry + 4, pick(r, offsets));
      else putWordAt(b, t.d.at + entry, pick(r, names));
      return "resource entry offset or name" + where;
    }
    default: {
      const uint32_t sizes[] = {0, 15, 16, room / 2, room + 0x1000, 0xFFFFFFFF};
      const uint32_t rvas[] = {t.d.rva + 8, t.d.rva + 1, t.d.rva - 0x1000, 0};
      if (r.below(2)) putWordAt(b, t.d.entry + 4, pick(r, sizes));
      else putWordAt(b, t.d.entry, pick(r, rvas));
      return "resource directory";
    }
  }
}

/// The kinds that need relocating or walk the directories (`kind` 60..99 of makeInput): the
/// module moved to another base, its relocation or resource directory damaged, or both.
std::string damageDirectories(Random& r, std::vector<uint8_t>& b, uint32_t kind, uint32_t edits) {
  const bool move = kind < 72 || kind >= 94 || r.below(2);
  const bool relocations = (kind >= 72 && kind < 82) || kind >= 94;
  const bool resources = (kind >= 82 && kind < 94) || kind >= 94;
  std::string how = move ? moveBase(r, b) : "at its own base";
  for (uint32_t i = 0; relocations && i < edits; ++i) how += ", " + damageRelocation(r, b);
  for (uint32_t i = 0; resources && i < edits; ++i) how += ", " + damageResource(r, b);
  return how;
}

/// Input `index` of `seed`: one of the four modules with one kind of damage.
std::vector<uint8_t> makeInput(uint64_t seed, uint64_t index, const std::string& moduleDir,
                               std::string* what = nullptr) {
  Random r{seed * 0x100000001B3ull ^ (index * 0x9E3779B97F4A7C15ull)};
  r.next();
  const char* module = kModules[r.below(std::size(kModules))];
  std::vector<uint8_t> b = readFile(moduleDir + "\\" + module);
  if (b.size() < 0x400) return b;
  const size_t headers = std::min<size_t>(word(b, word(b, 0x3C) + 84), b.size());
  const auto [records, recordSize] = recordBytes(b);
  const uint32_t kind = r.below(100);
  const uint32_t edits = 1 + r.below(3);
  std::string how;
  auto putWord = [&](size_t at, uint32_t v) { putWordAt(b, at, v); };
  if (kind < 18) {
    how = "byte flips";
    for (uint32_t i = 0; i < edits; ++i) b[r.below(b.size())] ^= static_cast<uint8_t>(1u << r.below(8));
  } else if (kind < 30) {
    how = "overwritten words";
    for (uint32_t i = 0; i < edits; ++i) putWord(r.below(b.size() / 4) * 4, interesting(r, b));
  } else if (kind < 33) {
    how = "truncation";
    b.resize(r.below(b.size()));
  } else if (kind < 46) {
    how = "damaged headers";
    for (uint32_t i = 0; i < edits; ++i) {
      if (r.below(2)) putWord(r.below(headers / 4) * 4, interesting(r, b));
      else b[r.below(headers)] = static_cast<uint8_t>(r.next());
    }
  } else if (kind < 60) {
    how = "damaged records";
    for (uint32_t i = 0; i < edits; ++i) {
      if (r.below(3)) putWord(records + r.below(recordSize / 4) * 4, interesting(r, b));
      else b[records + r.below(recordSize)] = static_cast<uint8_t>(r.next());
    }
  } else {
    how = damageDirectories(r, b, kind, edits);
  }
  if (what) *what = std::string(module) + ", " + how;
  return b;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// ---------------------------------------------------------------------------------------------
// The child: runs inputs, its progress in shared memory, a verdict line per input in a file.

/// What a child shares with its supervisor, in memory both map: the input it is on and, after
/// a crash, where it happened. Written without a system call, so a crash handler can too.
struct Progress {
  volatile LONG64 index;  // the input being run, or the next one when idle
  volatile LONG running;  // 1 between the start and the verdict of `index`
  volatile LONG reloading;  // 1 while the judge loads `index` again, running its entry point here
  volatile LONG steps;  // changes with every step, so the supervisor sees a live child
  char crash[120];  // "0xC0000005 0x10001042 module", set by the crash handler
};

Progress* gProgress = nullptr;

std::string progressName(uint64_t from) {
  return "Local\\gaugehost_fuzz_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(from);
}

Progress* shareProgress(const std::string& name, bool create) {
  HANDLE mapping = create ? CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                               sizeof(Progress), name.c_str())
                          : OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  if (!mapping) return nullptr;
  return static_cast<Progress*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Progress)));
}

/// Reached only by a crash nothing else handled: says where it happened and ends the process
/// at once, before any crash dialog or debugger.
LONG WINAPI crashed(EXCEPTION_POINTERS* e) {
  const void* at = e->ExceptionRecord->ExceptionAddress;
  HMODULE module = nullptr;
  char name[MAX_PATH] = "";
  if (at && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(at), &module))
    GetModuleFileNameA(module, name, sizeof name);
  // In a gauge module, in the host's own code or libraries, or in no module at all (a wild
  // jump, which only module code makes).
  const char* where = !name[0] ? "nowhere" : std::strstr(name, ".gau") ? "module" : "host";
  std::snprintf(gProgress->crash, sizeof gProgress->crash, "0x%08lX 0x%08lX %s",
                e->ExceptionRecord->ExceptionCode,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(at)), where);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_CONTINUE_SEARCH;
}

bool text(const std::string& s) {
  for (unsigned char c : s)
    if (c != '\n' && (c < 0x20 || c > 0x7E)) return false;
  return true;
}

std::string oneLine(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  return s.size() > 200 ? s.substr(0, 200) + "..." : s;
}

std::string readText(const std::string& path) {
  const std::vector<uint8_t> b = readFile(path);
  return std::string(b.begin(), b.end());
}

/// Runs one input through the verb as gaugehost would and judges what it printed.
std::string judge(const std::string& mode, const std::string& path, const std::string& name,
                  const std::string& out, const std::string& err, const std::string& png,
                  const std::string& checkError) {
  std::vector<std::string> args{path};
  if (mode == "render") args.insert(args.end(), {"--out", png});
  const cli::Verb& verb = mode == "inspect" ? cli::kInspectVerb
                          : mode == "trace" ? cli::kTraceVerb
                                            : cli::kRenderVerb;
  DeleteFileA(png.c_str());
  // The worker inherits these as its standard output and error.
  std::freopen(out.c_str(), "wb", stdout);
  std::freopen(err.c_str(), "wb", stderr);
  const int status = verb.inWorker ? cli::superviseVerb(verb, args) : cli::runVerb(verb, args);
  std::fflush(stdout);
  std::fflush(stderr);
  std::freopen("NUL", "wb", stdout);
  std::freopen("NUL", "wb", stderr);
  const std::string printed = readText(out), error = readText(err);

  if (status != 0 && status != 1) return "host-output exit status " + std::to_string(status);
  if (!text(printed)) return "host-output stdout holds bytes that are no text";
  if (!printed.empty() && printed.back() != '\n') return "host-output stdout ends inside a line";
  if (status == 0) {
    if (!error.empty()) return "host-output exit 0 with stderr: " + oneLine(error);
    // The loaded module passed the checks that the hand-mapped image failed.
    if (mode != "inspect" && !checkError.empty()) return "host-mismatch accepted / " + oneLine(checkError);
    if (mode == "inspect" && printed.rfind("file: " + name + "\n", 0) != 0)
      return "host-output the dump does not start with the file line";
    if (mode == "render" && readFile(png).size() < 8) return "host-output no picture written";
    return "accepted";
  }
  if (error.empty() || error.back() != '\n' || error.find('\n') != error.size() - 1)
    return "host-output not exactly one error line: " + oneLine(error);
  if (!text(error)) return "host-output the error line holds bytes that are no text: " + oneLine(error);
  if (error.rfind(name + ": ", 0) != 0) return "host-output the error line does not name the file: " + oneLine(error);
  if (mode == "inspect" ? printed.empty() : !checkError.empty()) {
    // Refused by the checks that run no module code; trace and render load the module through
    // the loader, and their refusal must be the hand-mapped image's (`checkError`).
    if (mode != "inspect" && error != checkError + "\n")
      return "host-mismatch " + oneLine(error) + " / " + checkError;
    return "refused";
  }
  // The checks passed the file, so the failure came with or after module code.
  if (error.find(": the host crashed (") != std::string::npos) return "worker-crash-in-host-code " + oneLine(error);
  if (error.find(": the worker made no progress for ") != std::string::npos)
    return "worker-hang-in-host-code " + oneLine(error);
  if (error.find(": crashed, and whether the module's code or the host's made it cannot be told") !=
      std::string::npos)
    return "worker-crash-undecided " + oneLine(error);
  // Loading it
  // again tells the loader's refusal, or a check that the loaded image fails but the
  // hand-mapped one passed, from a fault of the gauge.
  std::string loadError;
  bool loaded = false;
  gProgress->reloading = 1;
  {
    const auto reloaded = host::Module::load(path);
    loaded = reloaded.ok();
    loadError = reloaded.reason();
  }
  gProgress->reloading = 0;
  if (loaded) return "module-fault " + oneLine(error);
  if (loadError.find("LoadLibrary failed") != std::string::npos) return "loader-refused " + oneLine(loadError);
  return "host-mismatch " + oneLine(loadError);
}

int child(const std::string& mode, uint64_t seed, uint64_t from, uint64_t to,
          const std::string& moduleDir, const std::string& scratch, const std::string& shared) {
  static Progress alone{};  // run by hand, without a supervisor
  gProgress = shareProgress(shared, false);
  if (!gProgress) gProgress = &alone;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(crashed);
  const std::string callLimit = std::to_string(std::max<DWORD>(1, timeLimitMs() / 4000));
  SetEnvironmentVariableA("GAUGEHOST_CALL_LIMIT", callLimit.c_str());
  const std::string tag = scratch + "\\f" + std::to_string(from);
  // One verdict line per input, on disk at once, so a crash loses none of the earlier ones.
  std::FILE* verdicts = std::fopen((tag + ".verdicts").c_str(), "wb");
  if (!verdicts) return 1;
  for (uint64_t i = from; i < to; ++i) {
    const std::string name = "fuzz" + std::to_string(i) + ".gau";
    const std::string path = scratch + "\\" + name;
    if (!writeFile(path, makeInput(seed, i, moduleDir))) return 1;
    gProgress->reloading = 0;
    gProgress->index = i;
    gProgress->running = 1;
    InterlockedIncrement(&gProgress->steps);
    // What the checks, which run no module code, make of it: trace and render must refuse it
    // with the same line.
    std::string checkError;
    if (mode != "inspect") checkError = host::Module::map(path).reason();
    const std::string verdict =
        judge(mode, path, name, tag + ".out", tag + ".err", tag + ".png", checkError);
    DeleteFileA(path.c_str());
    std::fprintf(verdicts, "%llu %s\n", static_cast<unsigned long long>(i), verdict.c_str());
    std::fflush(verdicts);
    gProgress->running = 0;
    gProgress->index = i + 1;
    InterlockedIncrement(&gProgress->steps);
    // Module code that misbehaved may have written anywhere in this process: the next input
    // gets a fresh one, so that nothing it left behind is blamed on the host.
    if (verdict.rfind("module-fault", 0) == 0 || verdict.rfind("loader-refused", 0) == 0) break;
  }
  std::fclose(verdicts);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The supervisor

struct Tally {
  std::map<std::string, uint64_t> counts;
  std::vector<std::string> failures;  // one line per host failure, to reproduce it
  std::map<std::string, uint64_t> faultLines;  // each module fault's line, its numbers left out
};

/// A module fault's line without the file, every hex number as "0x_" and every other number as
/// "N": what it says happened and to whom, so that runs of thousands can be read for a wrongly
/// worded one.
std::string faultShape(const std::string& verdict) {
  const size_t file = verdict.find(": ");
  std::string line = file == std::string::npos ? verdict : verdict.substr(file + 2), shape;
  for (size_t i = 0; i < line.size();) {
    if (line.compare(i, 2, "0x") == 0) {
      shape += "0x_";
      for (i += 2; i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])); ++i) {
      }
    } else if (std::isdigit(static_cast<unsigned char>(line[i]))) {
      shape += 'N';
      while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    } else {
      shape += line[i++];
    }
  }
  return shape;
}

/// Runs one child over [from, to) and returns the index after the last one it finished; the
/// input it died or hung on is counted here.
uint64_t runChild(const std::string& self, const std::string& mode, uint64_t seed, uint64_t from,
                  uint64_t to, const std::string& moduleDir, const std::string& scratch, Tally& tally) {
  const std::string shared = progressName(from);
  Progress* progress = shareProgress(shared, true);
  if (!progress) {
    std::fprintf(stderr, "gaugehost_fuzz: no shared memory (Windows error %lu)\n", GetLastError());
    std::exit(1);
  }
  std::memset(progress, 0, sizeof *progress);
  progress->index = static_cast<LONG64>(from);
  const std::string tag = scratch + "\\f" + std::to_string(from);
  DeleteFileA((tag + ".verdicts").c_str());

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  host::Win32Handle nul(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr));
  const auto started = host::startProcess(
      {.args = {self, "child", mode, std::to_string(seed), std::to_string(from), std::to_string(to),
                moduleDir, scratch, shared},
       .standardHandles = host::StandardHandles{nul.get(), nul.get(), nul.get()},
       .inheritHandles = true,
       .noWindow = true});
  if (!started) {
    std::fprintf(stderr, "gaugehost_fuzz: cannot start a child (%s)\n", started.reason().c_str());
    std::exit(1);
  }
  nul.close();
  const HANDLE process = started->process.get();

  const DWORD limit = timeLimitMs();
  LONG seen = -1;
  ULONGLONG lastStep = GetTickCount64();
  bool hung = false;
  while (WaitForSingleObject(process, 20) == WAIT_TIMEOUT) {
    if (progress->steps != seen) {
      seen = progress->steps;
      lastStep = GetTickCount64();
      continue;
    }
    // A child that has not started its first input yet is still starting Wine: more time.
    const ULONGLONG allowed = progress->running ? limit : 6ull * limit;
    if (GetTickCount64() - lastStep > allowed) {
      hung = true;
      TerminateProcess(process, 4);
      WaitForSingleObject(process, INFINITE);
      break;
    }
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process, &exitCode);

  auto count = [&](const std::string& verdict, uint64_t index) {
    const std::string kind = verdict.substr(0, verdict.find(' '));
    ++tally.counts[kind];
    if (kind == "module-fault") ++tally.faultLines[faultShape(verdict)];
    // Host failures, files the loader refused after the checks passed them, workers whose own
    // code failed, and module code that crashed or hung this process are listed.
    if (kind.rfind("host-", 0) == 0 || kind == "loader-refused" || kind.rfind("worker-", 0) == 0 ||
        kind.rfind("-in-process") != std::string::npos)
      tally.failures.push_back(std::to_string(index) + " " + verdict);
  };
  uint64_t next = from;
  {
    std::ifstream verdicts(tag + ".verdicts");
    std::string line;
    while (std::getline(verdicts, line)) {
      const size_t space = line.find(' ');
      count(line.substr(space + 1), next);
      ++next;
    }
  }
  if (next < to && (progress->running || hung)) {
    // The input it was on: whose code was running decides whose failure it is. The child runs
    // module code only in the judge's own second load of a file that failed.
    const bool moduleRan = progress->reloading;
    const std::string crash = progress->crash;
    const std::string what = hung ? "hang" : "crash";
    const std::string detail = crash.empty() ? "exit code " + std::to_string(exitCode) : crash;
    if (!moduleRan)
      count("host-" + what + " " + detail, next);
    else
      count("module-" + what + "-in-process " + detail, next);
    ++next;
  }
  UnmapViewOfFile(progress);
  return next;
}

int supervise(const std::string& mode, uint64_t seed, uint64_t from, uint64_t to,
              const std::string& moduleDir, const std::string& scratch) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  CreateDirectoryA(scratch.c_str(), nullptr);
  Tally tally;
  for (uint64_t next = from; next < to;) {
    const uint64_t after = runChild(self, mode, seed, next, to, moduleDir, scratch, tally);
    if (after == next) {
      std::fprintf(stderr, "gaugehost_fuzz: a child made no progress at input %llu\n",
                   static_cast<unsigned long long>(next));
      return 1;
    }
    next = after;
  }
  for (const std::string& f : tally.failures) std::printf("failure %s\n", f.c_str());
  for (const auto& [line, n] : tally.faultLines)
    std::printf("fault %llu %s\n", static_cast<unsigned long long>(n), line.c_str());
  std::printf("counts");
  for (const auto& [kind, n] : tally.counts) std::printf(" %s=%llu", kind.c_str(), static_cast<unsigned long long>(n));
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The workers: this same program, in worker mode.
  if (argc > 1 && std::string(argv[1]) == host::kWorkerFlag)
    return host::runAsWorker(argc, argv, cli::runWorkerJob);
  const std::vector<std::string> a(argv + 1, argv + argc);
  auto number = [](const std::string& s) { return std::strtoull(s.c_str(), nullptr, 10); };
  const bool knownMode = a.size() > 1 && (a[1] == "inspect" || a[1] == "trace" || a[1] == "render");
  if (a.size() == 7 && a[0] == "run" && knownMode)
    return supervise(a[1], number(a[2]), number(a[3]), number(a[4]), a[5], a[6]);
  if (a.size() == 8 && a[0] == "child" && knownMode)
    return child(a[1], number(a[2]), number(a[3]), number(a[4]), a[5], a[6], a[7]);
  if (a.size() == 5 && a[0] == "make") {
    std::string what;
    const auto bytes = makeInput(number(a[1]), number(a[2]), a[3], &what);
    if (!writeFile(a[4], bytes)) return 1;
    std::printf("%s\n", what.c_str());
    return 0;
  }
  std::fprintf(stderr,
               "usage: gaugehost_fuzz run inspect|trace|render SEED FROM TO MODULE_DIR SCRATCH_DIR\n"
               "       gaugehost_fuzz make SEED INDEX MODULE_DIR OUT.gau\n");
  return 2;
}
