/* Trapeze code generation: inputs to check a controller's code on: every corner of every
 * term with its neighbours one double away, the middles of the edges, points beyond the
 * partitions, and random points, combined across the inputs. Reproducible from the seed. */
#pragma once
#include <cstdint>
#include <vector>

#include "CodeTables.h"

/* The candidate values of one input, in ascending order, each once. */
std::vector<double> ListInputCandidates(const CodeTables& tables, int input);

/* `cornerCount` input vectors combining candidates (all combinations when there are no more
 * than that), then `randomCount` vectors drawn evenly over each partition's range widened by
 * a quarter on both sides. */
std::vector<std::vector<double>> SampleInputs(const CodeTables& tables, int cornerCount, int randomCount,
                                              uint32_t seed);
