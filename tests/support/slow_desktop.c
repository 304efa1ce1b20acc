// Preloaded into the Wine programs of one test (LD_PRELOAD): Wine's desktop process,
// explorer.exe /desktop, waits SLOW_DESKTOP_SECONDS seconds before it opens the X display for
// its display driver, as it may on a heavily loaded machine, and then creates the file
// SLOW_DESKTOP_MARK to say it did. Every other program runs as usual. Built for Wine's 32-bit
// processes without the C library's headers: the few functions it uses are declared here and
// come from the 32-bit C library that Wine itself runs on.
typedef struct XDisplay Display;
typedef __SIZE_TYPE__ size_t;
void* dlsym(void* handle, const char* name);
char* getenv(const char* name);
unsigned sleep(unsigned seconds);
int atoi(const char* text);
void* fopen(const char* path, const char* mode);
size_t fread(void* buffer, size_t size, size_t count, void* file);
int fclose(void* file);
char* strstr(const char* text, const char* part);
#define RTLD_NEXT ((void*)-1l)

static int isDesktopProcess(void) {
  static char commandLine[4096];
  void* file = fopen("/proc/self/cmdline", "r");
  if (!file) return 0;
  size_t length = fread(commandLine, 1, sizeof commandLine - 1, file);
  fclose(file);
  for (size_t i = 0; i < length; i++)
    if (!commandLine[i]) commandLine[i] = ' ';
  commandLine[length] = 0;
  return strstr(commandLine, "explorer.exe") && strstr(commandLine, "/desktop");
}

Display* XOpenDisplay(const char* name) {
  static Display* (*real)(const char*);
  static int waited;
  if (!real) real = (Display * (*)(const char*)) dlsym(RTLD_NEXT, "XOpenDisplay");
  const char* seconds = getenv("SLOW_DESKTOP_SECONDS");
  const char* mark = getenv("SLOW_DESKTOP_MARK");
  if (!waited && seconds && mark && isDesktopProcess()) {
    sleep(atoi(seconds));
    void* file = fopen(mark, "w");
    if (file) fclose(file);
  }
  waited = 1;
  return real(name);
}
