% ComputeFunction.m as Octave runs it for Blendex and Lawsmith: the assignment, then the
% value of an operator expression, or feval of a bare function name on u.
% Run as: octave-cli compute_function_test.m OCTAVEDIR
1;

function check(condition, what)
  if ~condition
    error('compute_function_test:failed', 'FAILED: %s', what);
  end
end

function check_value(assignment, text, expected)
  got = ComputeFunction(assignment, text);
  check(isa(got, 'double') && isreal(got) && isequal(size(got), size(expected)) && all(abs(got - expected) < 1e-12), ...
        sprintf('%s with %s gives %s, not %s', text, assignment, mat2str(got), mat2str(expected)));
end

function check_fails(assignment, text)
  try
    ComputeFunction(assignment, text);
  catch
    return;
  end
  error('compute_function_test:failed', 'FAILED: %s with %s raised no error', text, assignment);
end

arguments = argv();
addpath(arguments{end});

check_value('u=[0.200000 0.700000 0.500000]', 'min(u)', 0.2);
check_value('u=[0.500000 0.750000]', '1-(1-u(1))*(1-u(2))', 0.875);
check_value('u=[0.200000 0.700000]', 'max(u(1),u(2))', 0.7);
check_value('u=[1.000000 2.000000 4.000000]', 'prod(u) + sum(u) + mean(u)', 8 + 7 + 7 / 3);
check_value('u=[0.250000 1.000000]', 'min', 0.25);
check_value('u=[0.250000 1.000000]', ' max ', 1);
check_value('u=[0.250000 1.000000]', 'sqrt', [0.5 1]);
check_value('u=[0.250000 1.000000]', 'u', [0.25 1]);
check_value('u=[-0.250000 0.000000]', 'u(1) - u(2)', -0.25);
% a logical result is made double; a complex one, or one of another class, is an error
check_value('u=[0.200000 0.700000]', 'u(1) > 0.1 & u(2) < 0.8', 1);
check_value('u=[0.200000 0.700000]', '[u(1) > 0.5, true]', [0 1]);
check_value('u=[0.200000 0.700000]', 'pi', pi);
check_fails('u=[0.200000 0.700000]', 'sqrt(u(1) - 1)');
check_fails('u=[0.200000 0.700000]', 'int8(u(1))');
check_fails('u=[0.200000 0.700000]', "'a'");
check_fails('u=[0.200000 0.700000]', 'min(u');
check_fails('u=[0.200000 0.700000]', 'frobnicate(u)');
check_fails('u=[0.200000 0.700000]', 'u(3)');
printf('compute_function_test: all checks passed\n');
