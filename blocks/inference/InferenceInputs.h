/* Trapeze inference blocks: what EntailSet, EntailVal and EntailTune share: premise j is
 * input port j, a SymbolicSignal whose elements are the grades of its terms and whose last
 * element is the ReferenceIndex of its partition. */
#pragma once
#include "BlockFrame.h"
#include "RulePremises.h"

/* Read once the premise inputs are accepted, so the last element is a ReferenceIndex. */
static int premiseInputReference(const void* block, int premise) {
  SimStruct* S = static_cast<SimStruct*>(const_cast<void*>(block));
  int width = ssGetInputPortWidth(S, premise);
  int index = -1;
  if (width > 0) DecodeReferenceIndex(*ssGetInputPortRealSignalPtrs(S, premise)[width - 1], &index);
  return index;
}

static double premiseInputGrade(const void* block, int input, int term) {
  SimStruct* S = static_cast<SimStruct*>(const_cast<void*>(block));
  return *ssGetInputPortRealSignalPtrs(S, input)[term];
}

/* Checks that each of the first `count` input ports carries a SymbolicSignal of a filled
 * TabReference entry; false after reporting the first that does not. */
inline bool CheckPremiseInputs(SimStruct* S, int count, const Reporter& reporter) {
  for (int input = 0; input < count; ++input) {
    int index;
    if (!AcceptSymbolicInput(S, input, &index, reporter)) return false;
  }
  return true;
}

/* The ReferenceIndex of each premise, read from the last element of its input port. */
inline PremiseReferences InputReferences(SimStruct* S) {
  return PremiseReferences{premiseInputReference, S};
}

/* Most premises whose element references a step gathers; a rule base of more premises
 * reads each grade through the platform's accessor. */
constexpr int DirectPremiseCapacity = 64;

/* The element references of the premise inputs at one step. */
struct PremisePorts {
  InputRealPtrsType ports[DirectPremiseCapacity];
};

/* The grade of term t of input j: element t of input port j, read through the references
 * gathered into `ports` for the `count` premises when they fit. Allocates nothing. */
inline GradeSource InputGrades(SimStruct* S, int count, PremisePorts& ports) {
  GradeSource grades{premiseInputGrade, S};
  if (count > DirectPremiseCapacity) return grades;
  for (int j = 0; j < count; ++j) ports.ports[j] = ssGetInputPortRealSignalPtrs(S, j);
  grades.elements = ports.ports;
  return grades;
}

#include "DynamicInputs.h"
