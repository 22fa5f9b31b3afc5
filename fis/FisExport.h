/* Trapeze .fis files: a controller block's own files read back, as the block reads them,
 * and written out as a .fis file where the format has an equivalent. */
#pragma once
#include <string>
#include <vector>

#include "ExchangeController.h"

/* What a ChainSet or ChainVal block is given: its files (as the host opens them) and codes. */
struct ControllerDialog {
  ControllerKind kind = MamdaniController;
  std::string name;                        /* the block's, the output's name */
  std::vector<std::string> inputNames;     /* one per partition file */
  std::vector<std::string> partitionFiles;
  std::string ruleFile;
  std::string defuzzFile;                  /* ChainSet only, as are the codes */
  int aggregation = -1;
  int weighting = 2;
  int conjunction = 1;
  int method = 5;
  double points = 101;
};

/* Reads the block's files with the block's own readers into a plan of one output (terms of
 * a Mamdani output in the order of the defuzzification file; a Sugeno output's constants
 * in the order the rules first use them); false with a message that names the file. */
bool ReadControllerDialog(const ControllerDialog& block, ExchangeController& plan, std::string& error);

/* Checks that a Mamdani output's codes are those every exported format can say (methods 2
 * to 5, aggregation max, weights by product or all 1, conjunction norms 1 to 3); false with a
 * message that names `format`. */
bool CheckExportedCodes(const ExchangeOutput& output, const std::string& format, std::string& error);

/* The .fis text of a plan of one output; false with a message where .fis has no
 * equivalent. Warnings say what the file does not carry. */
bool WriteFisText(const ExchangeController& plan, std::string& text, std::vector<std::string>& warnings,
                  std::string& error);
