/* trapeze host: the model file, read and checked at the door. Everything a run needs is
 * here once ReadModelFile succeeds; what only sizing can tell is checked by the simulation. */
#pragma once
#include <limits>
#include <string>
#include <vector>

#include "BuiltinBlocks.h"
#include "matrix.h"

struct PortRef {
  std::string block;
  int port = 1; /* numbered from 1, as in the platform's diagrams */
  std::string text; /* as written: "block" or "block:N" */
  bool sharesPanel = false; /* recorded: drawn in the panel of the port before it */
};

struct BlockEntry {
  std::string name;
  std::string place;                 /* where it stands in the file, for messages */
  std::string sfunction;             /* the deliverable of an S-function block */
  std::vector<mxArray*> parameters;  /* its dialog parameters, owned by the model */
  const BuiltinKind* builtin = nullptr; /* the kind of a built-in block; null for an S-function */
  BuiltinParameters settings;        /* a built-in block's parameters */
};

struct LineEntry {
  PortRef from;
  PortRef to;
  std::string place;
};

struct CheckedModel {
  std::string file;   /* as named on the command line */
  std::string folder; /* where relative data-file names are resolved */
  long steps = 0;
  double sampleTime = 1.0;
  std::vector<BlockEntry> blocks;
  std::vector<LineEntry> lines;
  std::vector<PortRef> record;
};

/* Reads and checks a model file, or standard input for "-" (its relative file names then
 * relative to the current folder); false with a message naming the place. */
bool ReadModelFile(const std::string& path, CheckedModel& model, std::string& error);

/* As ReadModelFile, with the fields of blocks that `overrides` replaces first: a JSON object
 * from block names to objects of fields in the model file's own terms, such as
 * {"k": {"gain": 2.5}}; none when it is empty. */
bool ReadModelFileWithOverrides(const std::string& path, const std::string& overrides, CheckedModel& model,
                                std::string& error);

/* Turns a JSON parameter list text into dialog parameters, or an object of the named
 * parameters of `block`'s dialog; false with a message. */
bool ReadParameterList(const std::string& text, const std::string& block, std::vector<mxArray*>& parameters,
                       std::string& error);

/* Releases the dialog parameters the model owns. */
void ReleaseModel(CheckedModel& model);

/* Where a data-file name of the model lies: an absolute name as it is, any other in the
 * model's folder (where the blocks take it; the current folder for a model with none). */
std::string ModelDataPath(const CheckedModel& model, const std::string& name);

/* The files a block may read: what its text parameters name (each whole text, and each part
 * between blanks or semicolons, as blocks that take lists of files split them), relative to
 * the model's folder, or a built-in block's data files. */
std::vector<std::string> BlockDataFiles(const BlockEntry& block);

/* The files the model reads, as absolute paths: the model file (unless on standard input)
 * and every data file its blocks may name; what a writer's FileSet lists as its inputs. */
std::vector<std::string> ModelInputFiles(const CheckedModel& model);

struct JsonValue;

/* The entry of the block named `name` in a model's document; none when there is none. */
const JsonValue* FindBlockEntry(const JsonValue& model, const std::string& name);
JsonValue* FindBlockEntry(JsonValue& model, const std::string& name);

/* The value of a block entry's dialog parameter `parameter`, its parameters a list in the
 * dialog's order or an object of named parameters alike; none when it has none there. */
const JsonValue* FindBlockParameter(const JsonValue& block, const std::string& parameter);

/* Finds a block by name; -1 when there is none. */
int FindBlock(const CheckedModel& model, const std::string& name);

/* Reads the whole text of a regular file, never waiting on a FIFO; false with `error` saying
 * why ("cannot be opened: ...", "cannot be read: a folder, not a regular file", "cannot be
 * read: larger than N bytes", ...) for anything else, a failed read or a file past `maxBytes`. */
bool ReadRegularFile(const std::string& path, std::string& text, std::string& error,
                     size_t maxBytes = std::numeric_limits<size_t>::max());
