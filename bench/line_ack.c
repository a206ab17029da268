/* The baseline for large request lines: reads each line whole with getline(3)
   and answers it with a short line, the least a line server can do with it. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>

int main(void) {
  char* line = NULL;
  size_t capacity = 0;
  while (getline(&line, &capacity, stdin) > 0) {
    fputs("{\"ok\":true}\n", stdout);
    fflush(stdout);
  }
  free(line);
  return 0;
}
