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
//                 damaged it): contained, and listed to be looked at
//   host failure  a crash or hang of the child, or broken output (an exit status other than 0
//                 or 1, an error line not naming the file, more than one line, bytes that are
//                 no text), or a mismatch: the loaded module fails a check that the hand-mapped
//                 one passed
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
#include "module/module_image.h"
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
  auto putWord = [&](size_t at, uint32_t v) {
    if (at + 4 <= b.size()) std::memcpy(&b[at], &v, 4);
  };
  if (kind < 30) {
    how = "byte flips";
    for (uint32_t i = 0; i < edits; ++i) b[r.below(b.size())] ^= static_cast<uint8_t>(1u << r.below(8));
  } else if (kind < 50) {
    how = "overwritten words";
    for (uint32_t i = 0; i < edits; ++i) putWord(r.below(b.size() / 4) * 4, interesting(r, b));
  } else if (kind < 55) {
    how = "truncation";
    b.resize(r.below(b.size()));
  } else if (kind < 77) {
    how = "damaged headers";
    for (uint32_t i = 0; i < edits; ++i) {
      if (r.below(2)) putWord(r.below(headers / 4) * 4, interesting(r, b));
      else b[r.below(headers)] = static_cast<uint8_t>(r.next());
    }
  } else {
    how = "damaged records";
    for (uint32_t i = 0; i < edits; ++i) {
      if (r.below(3)) putWord(records + r.below(recordSize / 4) * 4, interesting(r, b));
      else b[records + r.below(recordSize)] = static_cast<uint8_t>(r.next());
    }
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
  int status;
  if (verb.inWorker) {
    status = cli::superviseVerb(verb, args);
  } else {
    try {
      status = verb.run(args);
    } catch (const cli::UsageError& e) {
      status = 2;
    } catch (const std::exception& e) {
      status = cli::failure(std::string("gaugehost: ") + e.what());
    }
  }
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
};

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
