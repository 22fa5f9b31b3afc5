/* trapeze run library: a model block's dialog values, found by their names in the block's
 * dialog table (BlockDialogs.h), and the controller of a ChainSet or ChainVal block opened
 * from them as the block opens it; the core's controller knows only files and codes. */
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "BlockDialogs.h"
#include "Controller.h"
#include "ModelFile.h"

/* One dialog parameter as a model holds it: a text, or a number when `text` is none. */
struct DialogValue {
  const char* text;
  double number;
};

/* The dialog parameter `name` of an S-function block, as its dialog table orders them; none
 * for a block or a name the tables do not know, or a model that gives fewer parameters. */
const mxArray* FindDialogValue(const BlockEntry& entry, std::string_view name);

/* The text of the parameter `name`; false when it is none or no text. */
bool ReadDialogText(const BlockEntry& entry, std::string_view name, std::string& text);

/* The number of the parameter `name`; false when it is none or no number. */
bool ReadDialogNumber(const BlockEntry& entry, std::string_view name, double& number);

/* Every dialog parameter of the block as a DialogValue, the texts kept in `texts`; false for
 * a parameter that is neither a text nor a number. */
bool ReadDialogValues(const BlockEntry& entry, std::vector<std::string>& texts, std::vector<DialogValue>& values);

/* The kind of controller block `blockName` is; false for a block that is none. */
bool FindControllerKind(const char* blockName, ControllerKind* kind);

/* The names of a controller block's inputs, one a port: the block that feeds the port as the
 * model's line writes it ("block" or "block:N"), else `ownNames`' (the partition file's name
 * without folder and extension, as a controller opened from files names its inputs). */
std::vector<std::string> NameControllerInputs(const CheckedModel& model, const std::string& block,
                                              std::vector<std::string> ownNames);

/* Opens and starts a controller from the dialog values of a ChainSet or ChainVal block,
 * checked and read as the block reads them, relative file names taken in `folder` (none for
 * the current folder). False after reporting, nothing then registered or open; give a
 * reporter named after the block to get the block's messages. */
bool OpenBlockController(ControllerKind kind, const DialogValue* values, int count, const char* folder,
                         TabReference*& table, Controller& controller, const Reporter& reporter);
