/* Trapeze inference blocks: what EntailSet, EntailVal and EntailTune share: premise j is
 * input port j, a SymbolicSignal whose elements are the grades of its terms and whose last
 * element is the ReferenceIndex of its partition. */
#pragma once
#include "BlockFrame.h"
#include "RulePremises.h"
#include "SymbolicSignal.h"

static int premiseInputReference(const void* block, int premise) {
  SimStruct* S = static_cast<SimStruct*>(const_cast<void*>(block));
  int width = ssGetInputPortWidth(S, premise);
  if (width <= 0) return -1; /* no element to carry a ReferenceIndex */
  return ReferenceFromSignal(*ssGetInputPortRealSignalPtrs(S, premise)[width - 1]);
}

static double premiseInputGrade(const void* block, int input, int term) {
  SimStruct* S = static_cast<SimStruct*>(const_cast<void*>(block));
  return *ssGetInputPortRealSignalPtrs(S, input)[term];
}

/* The last element of input port `port`; the element is there when the width is 1 or more. */
static double lastInputElement(SimStruct* S, int port, int width) {
  return width > 0 ? *ssGetInputPortRealSignalPtrs(S, port)[width - 1] : 0.0;
}

/* Checks that each of the first `count` input ports carries a SymbolicSignal of a filled
 * TabReference entry; false after reporting the first that does not. */
inline bool CheckPremiseInputs(SimStruct* S, int count, const Reporter& reporter) {
  const TabReference* table = ReferenceTableOf(S);
  for (int input = 0; input < count; ++input) {
    int width = ssGetInputPortWidth(S, input);
    int index;
    if (!AcceptSymbolicSignal(table, lastInputElement(S, input, width), width, input, &index,
                              reporter))
      return false;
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

/* Dynamically sized inputs take the width the platform proposes; the outputs are fixed. */
#define MDL_SET_INPUT_PORT_WIDTH
static void mdlSetInputPortWidth(SimStruct* S, int_T port, int_T width) {
  ssSetInputPortWidth(S, port, width);
}

#define MDL_SET_OUTPUT_PORT_WIDTH
static void mdlSetOutputPortWidth(SimStruct*, int_T, int_T) {}

/* Declares `count` dynamically sized input ports and, when `extraWidth` is 0 or more, one
 * more port of that width, all with direct feed-through; false when the platform refuses. */
inline bool DeclarePremiseInputs(SimStruct* S, int count, int extraWidth) {
  int ports = count + (extraWidth >= 0 ? 1 : 0);
  if (!ssSetNumInputPorts(S, ports)) return false;
  for (int port = 0; port < ports; ++port) {
    ssSetInputPortWidth(S, port, port < count ? DYNAMICALLY_SIZED : extraWidth);
    ssSetInputPortDirectFeedThrough(S, port, 1);
  }
  return true;
}
