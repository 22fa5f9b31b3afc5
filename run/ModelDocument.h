/* trapeze host: the JSON text of a model file, parsed with simdjson. Every block's source, the
 * bulk of a large model, is read straight into a flat table, most often by the scan of the text
 * before it is parsed; the rest becomes a document of nlohmann's json for the model reader's
 * checks. */
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

/* A source's steps as its entry gave them, one vector after another. */
struct SourceSteps {
  int width = 0;              /* elements of each step */
  std::vector<double> values; /* step after step, `width` each */
  std::string error;          /* why the entry is not a list of steps; empty when it is */
};

struct ModelDocument {
  nlohmann::json tree;              /* the whole document, each block's "source" null */
  std::vector<SourceSteps> sources; /* by the block's index: what its "source" held */
};

struct ScannedText;

/* The deepest nesting of arrays and objects a model's JSON may have, the top value counting as
 * 1: as deep as simdjson's parser reads, and shallow enough that every reader of a document
 * may recurse through it. */
constexpr size_t MaxJsonDepth = 1024;

/* Parses a JSON text with nlohmann's parser; discarded when it is not JSON or nests deeper
 * than MaxJsonDepth, which is refused before the parser builds anything. */
nlohmann::json ParseJsonText(const std::string& text);

/* Where and why a text that the parsers refuse is not JSON: "LINE:COLUMN: not valid JSON: WHY",
 * lines and columns counted from 1, a column in bytes; nesting past MaxJsonDepth said so at
 * the bracket that goes too deep. */
std::string LocateJsonError(const std::string& text);

/* Parses a model file's text; false when it is not JSON. */
bool ParseModelDocument(const std::string& text, ModelDocument& document);

/* Parses what a scan left of a text, taking the scanned sources; false when the parser refuses
 * it (the whole text is then to be parsed). */
bool ParseScannedDocument(ScannedText& scanned, ModelDocument& document);

/* Parses a model file's text without the scan, every source read from the document: what the
 * scan's result must equal. */
bool ParseWholeModelDocument(const std::string& text, ModelDocument& document);

/* True when two documents hold the same tree and the same sources, bit for bit. */
bool IsSameModelDocument(const ModelDocument& first, const ModelDocument& second);

/* Reads the JSON text of a source's entry, as the model file's are read. */
void ReadSourceSteps(const std::string& text, SourceSteps& steps);
