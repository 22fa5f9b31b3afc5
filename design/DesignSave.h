/* trapeze designer: a design saved into the files its block names. Only the files whose text
 * the design changes are written, with the model file when a method changed, where only the
 * changed numbers of that block's "parameters" are replaced and every other byte is kept; all
 * of them through one file set, so that they are replaced together or not at all. A file that
 * changed since the designer read it is never written over, and a file another block also
 * names is written only once the user has been told and confirms. */
#pragma once
#include <map>
#include <string>
#include <vector>

#include "BlockDialogs.h"
#include "ExchangeController.h"
#include "FisExport.h"
#include "ModelFile.h"

/* What a save wrote, or why it did not. */
struct SaveOutcome {
  enum Kind { Saved, NeedsConfirmation, Refused, Failed } kind = Refused;
  std::string text;                /* why not; the warning to confirm */
  std::vector<std::string> written;
};

/* The texts of the files a save may write, as read when the designer opened them. */
struct OpenedTexts {
  std::map<std::string, std::string> files; /* by path */
};

/* Reads the texts of the block's files and of the model; false with `error`. */
bool ReadOpenedTexts(const CheckedModel& model, const ControllerDialog& files, OpenedTexts& texts, std::string& error);

/* Saves `plan` over `opened` (what the files held), `confirmed` once the user accepted the
 * warning about files other blocks name; on Saved the texts are those now on disk. */
SaveOutcome SaveDesign(const CheckedModel& model, const BlockEntry& entry, const ControllerDialog& files,
                       const ExchangeController& opened, const ExchangeController& plan, bool confirmed, OpenedTexts& texts);

/* A dialog parameter given a new value: its name in the dialog, the names of its codes. */
struct ParameterEdit {
  const char* name;
  double value;
  CodeList codes;
};

/* The model's text with the parameters `edits` of block `block` given their new values, in
 * the form each had (a code's name where a name stood, else a number), every other byte as it
 * was; false with `error` when the block or a parameter is not found where it is looked for. */
bool ReplaceParameters(const std::string& text, const std::string& block, const std::vector<ParameterEdit>& edits,
                       std::string& edited, std::string& error);
