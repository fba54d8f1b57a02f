/*
 * Prints its argument count and first argument, then exits with 0.
 */
#include <stdio.h>

int main(int argc, char** argv) {
  /* With `a b` it prints "2 argument(s): a". */
  printf("program ran with %d argument(s)%s%s\n", argc - 1, argc > 1 ? ": " : "",
         argc > 1 ? argv[1] : "");
  return 0;
}
