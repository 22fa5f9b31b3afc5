/* trapeze host: the verb that tunes a model in its loop. */
#pragma once
#include <string>
#include <vector>

#include "Deliverables.h"
#include "HostMessages.h"

/* trapeze tune MODEL.json --vary NAME=LOW:HIGH... --cost KIND:SIGNAL[-SIGNAL]... [--runs N]
 * [--workers N] [--seed S] [--plot FILE.png|.svg] -o TUNED.json */
ExitCode TuneCommand(const std::vector<std::string>& words, DeliverableShelf& shelf);
