/* trapeze host: the help beside the commands': the model file's format (help model) and each
 * block's dialog (help BLOCK), made from the tables that own them (the built-in blocks' table,
 * the blocks' dialog tables) for --help and the manual page alike. */
#pragma once
#include <cstdio>
#include <string>

#include "BlockDialogs.h"

/* One top-level field of a model file. */
struct ModelKeyHelp {
  const char* key;
  const char* meaning;
};

extern const ModelKeyHelp TabModelKeyHelp[]; /* ends with a null key */

/* The paragraphs of help model after the fields and the built-in blocks. */
extern const char* const ModelHelpClosing;

/* The dialog of the block `name`, letter case aside; none for a name that is no block's. */
const BlockDialog* FindBlockDialogAnyCase(const std::string& name);

/* Prints the model file's format: its fields, the S-function and built-in blocks, the lines,
 * the record, named parameters. */
void PrintModelHelp(FILE* out);

/* Prints a block's purpose, ports, its dialog parameters in order (names, classes, codes,
 * the data files they name) and a block entry of a model that gives them by name. */
void PrintBlockHelp(FILE* out, const BlockDialog& dialog);

/* The block entry of PrintBlockHelp: {"name": ..., "sfunction": ..., "parameters": {...}}. */
std::string ExampleBlockEntry(const BlockDialog& dialog);

/* A whole model that runs the block fed by constant sources, for a block fed by crisp values;
 * empty for a block whose inputs other blocks' signals must give. */
std::string MinimalModel(const BlockDialog& dialog);
