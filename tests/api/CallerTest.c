/* A C99 program using the C interface: the Mamdani and Sugeno example controllers, opened
 * from their files, give at every step of the examples' inputs the output their blocks
 * recorded in the expected CSV (its last column), to the bit. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trapeze.h"

#define STEPS 10

static const double Error[STEPS] = {-10, -7, -4.5, -2, 0, 1.5, 3, 5, 8, 10};
static const double Rate[STEPS] = {-2, -1.5, 0.5, -0.25, 0, 1, 2, -1, 0.75, 2};

/* Reads the last column of the STEPS rows after the header of a CSV file. */
static int readLastColumn(const char* path, double* values) {
  char line[1024];
  int row = -1;
  FILE* file = fopen(path, "r");
  if (file == NULL) return 0;
  while (fgets(line, sizeof line, file) != NULL && row < STEPS) {
    if (row >= 0) values[row] = strtod(strrchr(line, ',') + 1, NULL);
    ++row;
  }
  fclose(file);
  return row == STEPS;
}

/* Evaluates the controller at every step and compares with the expected outputs. */
static int check(trapeze_controller* controller, const char* expectedCsv, const char* name) {
  double expected[STEPS], inputs[2], output;
  int step, failures = 0;
  if (!readLastColumn(expectedCsv, expected)) {
    fprintf(stderr, "%s: cannot read %s\n", name, expectedCsv);
    return 1;
  }
  for (step = 0; step < STEPS; ++step) {
    inputs[0] = Error[step];
    inputs[1] = Rate[step];
    if (trapeze_evaluate(controller, inputs, &output) != TRAPEZE_OK || memcmp(&output, &expected[step], sizeof output) != 0) {
      fprintf(stderr, "%s: step %d gives %.17g, the block %.17g (%s)\n", name, step, output, expected[step],
              trapeze_errmsg(controller));
      ++failures;
    }
  }
  return failures;
}

int main(void) {
  trapeze_controller* mamdani = NULL;
  trapeze_controller* sugeno = NULL;
  int failures = 0;
  if (trapeze_open_mamdani(TRAPEZE_SOURCE "/examples/mamdani/error.txt " TRAPEZE_SOURCE "/examples/mamdani/rate.txt",
                           TRAPEZE_SOURCE "/examples/mamdani/rules.txt", -1, 1, 1,
                           TRAPEZE_SOURCE "/examples/mamdani/valve.txt", 5, 101, &mamdani) != TRAPEZE_OK ||
      trapeze_open_sugeno(TRAPEZE_SOURCE "/examples/sugeno/error.txt " TRAPEZE_SOURCE "/examples/sugeno/rate.txt",
                          TRAPEZE_SOURCE "/examples/sugeno/rules.txt", &sugeno) != TRAPEZE_OK) {
    fprintf(stderr, "cannot open: %s / %s\n", trapeze_errmsg(mamdani), trapeze_errmsg(sugeno));
    failures = 1;
  } else {
    failures += check(mamdani, TRAPEZE_SOURCE "/examples/mamdani/controller.expected.csv", "mamdani");
    failures += check(sugeno, TRAPEZE_SOURCE "/examples/sugeno/controller.expected.csv", "sugeno");
  }
  trapeze_close(mamdani);
  trapeze_close(sugeno);
  printf("trapeze %s: %s\n", trapeze_libversion(), failures == 0 ? "every output as the blocks give it" : "outputs differ");
  return failures == 0 ? 0 : 1;
}
