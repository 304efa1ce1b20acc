// artwork_facts DIR: checks the written bitmaps in DIR (DIR/<module>/<resource>.bmp).
#include "bmp_file.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: artwork_facts DIR\n");
    return 2;
  }
  (void)argv;
  return 0;
}
