/* Trapeze for Python: fit, a Sugeno controller learnt from columns of data by the fitting
 * library, as `trapeze fit` learns it, and what the fit measured. */
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "Binding.h"
#include "Fit.h"

namespace {

using Column = py::array_t<double, py::array::c_style | py::array::forcecast>;

/* The table of the named columns, each one-dimensional and as long as the output. */
FitData tableOf(const std::vector<Column>& inputs, const Column& output, const std::vector<std::string>& names,
                const std::string& outputName) {
  // The columns are copied into vectors of the table's own, so the fit can run without the GIL and
  // without touching a numpy array.
  FitData data{names, outputName, {}, {}};
  // size() counts the elements of all dimensions, so a 2 x 3 array would otherwise pass as a
  // column of six rows.
  if (output.ndim() != 1) RaiseError(PyExc_ValueError, "the output column is not one-dimensional");
  data.output.assign(output.data(), output.data() + output.size());
  for (size_t j = 0; j < inputs.size(); ++j) {
    if (inputs[j].ndim() != 1 || inputs[j].size() != output.size())
      RaiseError(PyExc_ValueError, "column '" + names[j] + "' is not one-dimensional or not as long as the output");
    // c_style and forcecast make each Column contiguous doubles, so data() and size() span it
    // whatever array the caller passed.
    data.inputs.emplace_back(inputs[j].data(), inputs[j].data() + inputs[j].size());
  }
  size_t row = 0, column = 0;
  // A column index past the input names stands for the output: with two names, 0 and 1 are inputs
  // and 2 is the output.
  if (FindNonFinite(data, &row, &column))
    RaiseError(PyExc_ValueError, "row " + std::to_string(row) + ": " + (column < names.size() ? names[column] : outputName) +
                                     " is not a finite number");
  return data;
}

FitOptions optionsOf(const std::vector<int>& terms, const std::string& shape, const std::string& spacing, double ridge,
                     bool tune, int trials, uint64_t seed) {
  if (shape != "triangle" && shape != "trapezoid") RaiseError(PyExc_ValueError, "shape: 'triangle' or 'trapezoid', not '" + shape + "'");
  if (spacing != "uniform" && spacing != "quantiles")
    RaiseError(PyExc_ValueError, "spacing: 'uniform' or 'quantiles', not '" + spacing + "'");
  // Written as !(ridge >= 0) so that NaN is refused as well; -1 is the one negative value let
  // through.
  if (!(ridge >= 0) && ridge != -1) RaiseError(PyExc_ValueError, "ridge: a number 0 or above");
  if (trials < 0) RaiseError(PyExc_ValueError, "trials: a whole number above 0");
  FitOptions options;
  options.termCounts = terms;
  // Only two spellings get past the checks above, so testing for one of them decides the other; a
  // new shape or spacing must be added in both places.
  options.shape = shape == "trapezoid" ? FitTrapezoids : FitTriangles;
  options.spacing = spacing == "quantiles" ? FitQuantiles : FitUniform;
  options.ridge = ridge, options.tune = tune, options.trials = trials, options.seed = seed;
  return options;
}

/* (controller, report) of a fit to (inputs, output), measured on (testInputs, testOutput)
 * when given, or on `validate` of the rows held out at random. */
py::tuple fit(const std::vector<Column>& inputs, const Column& output, const std::vector<Column>& testInputs,
              const py::object& testOutput, double validate, const std::vector<std::string>& names,
              const std::string& outputName, const std::vector<int>& terms, const std::string& shape,
              const std::string& spacing, double ridge, bool tune, int trials, uint64_t seed) {
  // test stays empty unless test columns are given or rows held out, and an empty test.output
  // means below that nothing is measured.
  FitData train = tableOf(inputs, output, names, outputName), test;
  if (!testOutput.is_none()) test = tableOf(testInputs, testOutput.cast<Column>(), names, outputName);
  // Held-out rows replace test columns given in the same call.
  if (validate > 0) {
    std::vector<size_t> kept, held;
    SplitRows(train.output.size(), validate, seed, kept, held);
    // The held rows are picked while train is still whole: both index lists count the rows of the
    // full table, so with 10 rows cut to 8 first, a held row 9 would no longer exist.
    test = SelectRows(train, held), train = SelectRows(train, kept);
  }
  FitOptions options = optionsOf(terms, shape, spacing, ridge, tune, trials, seed);
  FitResult result;
  std::string error;
  std::vector<double> predictions;
  bool fitted;
  {
    // No Python object may be touched in this scope; a failure is kept as a flag and a text and
    // raised once the GIL is back.
    py::gil_scoped_release free;
    fitted = FitController(train, options, result, error) &&
             (test.output.empty() || EvaluatePlan(result.plan, test.inputs, predictions, error));
  }
  if (!fitted) RaiseError(PyExc_ValueError, error);
  py::dict report;
  report["rules"] = result.plan.outputs[0].rules.size();
  report["silent_rules"] = result.silentRules;
  report["ridge"] = result.ridge;
  report["rmse_train"] = result.rmse;
  // Both branches are made Python objects because the conditional needs one type; None says that
  // there were no test rows.
  report["rmse_test"] = test.output.empty() ? py::object(py::none()) : py::cast(RootMeanSquareError(predictions, test.output));
  if (tune) report["rmse_start"] = result.startRmse, report["trials"] = result.trials;
  return py::make_tuple(OpenPlanController(result.plan, result.plan.outputs[0]), report);
}

} // namespace

void BindFit(py::module_& module) {
  using namespace pybind11::literals;
  module.def("_fit", &fit, "inputs"_a, "output"_a, "test_inputs"_a, "test_output"_a, "validate"_a, "names"_a,
             "output_name"_a, "terms"_a, "shape"_a, "spacing"_a, "ridge"_a, "tune"_a, "trials"_a, "seed"_a,
             "(controller, report) of a fit; trapeze.fit wraps it.");
}
