// The stand-in's native ComputeFunction, reached through mexCallMATLAB as Blendex and
// Lawsmith reach it: the operators it evaluates and the texts it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mex.h"
#include "standin.h"

namespace {

struct Call {
  int status = -1;
  std::vector<double> values; /* the result's elements */
  bool hadResult = false;
  std::string printed;
};

Call callComputeFunction(const std::string& assignment, const std::string& text) {
  RegisterComputeFunction();
  mxArray* arguments[2] = {mxCreateString(assignment.c_str()), mxCreateString(text.c_str())};
  mxArray* result = nullptr;
  Call call;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  call.status = mexCallMATLAB(1, &result, 2, arguments, "ComputeFunction");
  call.printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  call.hadResult = result != nullptr;
  if (result != nullptr) call.values.assign(mxGetPr(result), mxGetPr(result) + mxGetNumberOfElements(result));
  mxDestroyArray(result);
  mxDestroyArray(arguments[0]);
  mxDestroyArray(arguments[1]);
  return call;
}

TEST(ComputeFunction, EvaluatesOperatorsOverTheAssignedInputs) {
  struct Row { const char* assignment; const char* text; std::vector<double> values; };
  const Row rows[] = {
      {"u=[0.200000 0.700000 0.500000]", "min(u)", {0.2}},
      {"u=[0.500000 0.750000]", "1-(1-u(1))*(1-u(2))", {0.875}},
      {"u=[0.200000 0.700000]", "max(u(1),u(2))", {0.7}},
      {"u=[1.000000 2.000000 4.000000]", "max(u)", {4}},
      {"u=[1.000000 2.000000 4.000000]", "sum( u )", {7}},
      {"u=[1.000000 2.000000 4.000000]", "prod(u)", {8}},
      {"u=[1.000000 2.000000 4.000000]", "mean(u)", {7.0 / 3}},
      {"u=[1.000000 2.000000 4.000000]", "min(u(1), u(3), 0.5)", {0.5}},
      {"u=[1.000000 2.000000 4.000000]", "u(1)*u(2) + u(3)/4 - 2^2", {-1}},
      {"u=[0.500000 0.250000]", "u(1).*u(2) ./ 0.5", {0.25}},
      {"u=[0.500000 0.250000]", "sqrt(u(2)) + abs(-1) + exp(0) + log(1)", {2.5}},
      {"u=[0.500000 0.250000]", "mod(-1, 3) + round(2.5) + fix(-2.5) + floor(1.5) + ceil(1.5)", {6}},
      {"u=[0.500000 0.250000]", "pi", {M_PI}},
      {"u=[3.000000]", "2*u", {6}},
      {"u=[1, 2]", "u(2)", {2}},
      {"u=[inf -0.500000];", "max(u)", {INFINITY}},
  };
  for (const Row& row : rows) {
    Call call = callComputeFunction(row.assignment, row.text);
    EXPECT_EQ(call.status, 0) << row.text;
    EXPECT_EQ(call.values, row.values) << row.text;
    EXPECT_EQ(call.printed, "") << row.text;
  }
}

TEST(ComputeFunction, TakesABareFunctionNameAsThatFunctionOfU) {
  struct Row { const char* text; std::vector<double> values; };
  const Row rows[] = {
      {"min", {0.25}}, {"max", {1}}, {" mean ", {0.625}}, {"u", {0.25, 1}},
      {"sqrt", {0.5, 1}}, {"abs", {0.25, 1}},
  };
  for (const Row& row : rows) {
    Call call = callComputeFunction("u=[0.250000 1.000000]", row.text);
    EXPECT_EQ(call.status, 0) << row.text;
    EXPECT_EQ(call.values, row.values) << row.text;
  }
}

TEST(ComputeFunction, RefusesWhatItCannotEvaluateWithoutPrintingOrResult) {
  struct Row { const char* assignment; const char* text; };
  const Row rows[] = {
      {"u=[0.200000 0.700000]", "min(u"},
      {"u=[0.200000 0.700000]", "frobnicate(u)"},
      {"u=[0.200000 0.700000]", "frobnicate"},
      {"u=[0.200000 0.700000]", "u(3)"},
      {"u=[0.200000 0.700000]", "u(0)"},
      {"u=[0.200000 0.700000]", "u(1.5)"},
      {"u=[0.200000 0.700000]", "2*u"},
      {"u=[0.200000 0.700000]", "max(u, 0)"},
      {"u=[0.200000 0.700000]", "1, 2"},
      {"u=[0.200000 0.700000]", ""},
      {"u=[0.200000 0.700000]", "pi(u)"},
      {"x=[0.200000]", "min(u)"},
      {"u=[0.200000 0.700000", "min(u)"},
      {"u=[0.200000 a]", "min(u)"},
      {"u=[0.2] 1]", "min(u)"},
      {"u=[]", "min(u)"},
      {"", "min(u)"},
  };
  for (const Row& row : rows) {
    Call call = callComputeFunction(row.assignment, row.text);
    EXPECT_NE(call.status, 0) << row.assignment << " / " << row.text;
    EXPECT_FALSE(call.hadResult) << row.text;
    EXPECT_EQ(call.printed, "") << row.text;
  }
}

TEST(ComputeFunction, RefusesArgumentsOfTheWrongKindOrCount) {
  RegisterComputeFunction();
  mxArray* text = mxCreateString("min(u)");
  mxArray* number = mxCreateDoubleScalar(1);
  mxArray* result = nullptr;
  mxArray* one[] = {text};
  EXPECT_NE(mexCallMATLAB(1, &result, 1, one, "ComputeFunction"), 0);
  mxArray* numeric[] = {number, text};
  EXPECT_NE(mexCallMATLAB(1, &result, 2, numeric, "ComputeFunction"), 0);
  EXPECT_EQ(result, nullptr);
  mxDestroyArray(text);
  mxDestroyArray(number);
}

TEST(MexCallMatlab, AnUnknownFunctionIsAFailedCallWithoutResult) {
  mxArray* argument = mxCreateString("x");
  mxArray* arguments[] = {argument};
  mxArray* result = mxCreateDoubleScalar(0); /* overwritten by the call */
  mxArray* kept = result;
  EXPECT_NE(mexCallMATLAB(1, &result, 1, arguments, "NoSuchFunction"), 0);
  EXPECT_EQ(result, nullptr);
  mxDestroyArray(kept);
  mxDestroyArray(argument);
}

} // namespace
