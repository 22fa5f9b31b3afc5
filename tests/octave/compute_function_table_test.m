% octave/ComputeFunction.m against the conformance table that the stand-in's native
% ComputeFunction meets as well: every value row gives the table's bits (within a few units
% in the last place where the row is marked ~), every error row raises an error. Rows the
% stand-in refuses as outside the subset are Octave's own business and are not checked.
% Run as: octave-cli compute_function_table_test.m OCTAVEDIR TABLE
1;

function same = agrees(got, expected, approximate)
  got = got(:)';
  expected = expected(:)';
  same = isa(got, 'double') && isreal(got) && numel(got) == numel(expected);
  if ~same
    return;
  end
  if approximate
    close = got == expected | abs(got - expected) <= 4 * eps(abs(expected));
  else
    close = got == expected & signbit(got) == signbit(expected);
  end
  same = all(close | (isnan(got) & isnan(expected)));
end

% The row's failure, or '' when Octave gives what the table says.
function failure = check_row(assignment, text, expectation)
  failure = '';
  if strncmp(expectation, 'refused', 7)
    return;
  end
  try
    got = ComputeFunction(assignment, text);
  catch err
    if ~strncmp(expectation, 'error', 5)
      failure = sprintf('"%s" raised "%s", expected %s', text, strtok(err.message, "\n"), expectation);
    end
    return;
  end
  if strncmp(expectation, 'error', 5)
    failure = sprintf('"%s" gave %s, expected an error', text, mat2str(got, 17));
    return;
  end
  approximate = expectation(1) == '~';
  expected = str2num(expectation(1 + approximate:end));
  if ~agrees(got, expected, approximate)
    failure = sprintf('"%s" gave %s, expected %s', text, mat2str(got, 17), expectation);
  end
end

arguments = argv();
addpath(arguments{1});
table = fopen(arguments{2}, 'r');
rows = 0;
failures = {};
while true
  line = fgetl(table);
  if ~ischar(line)
    break;
  end
  if isempty(line) || line(1) == '#'
    continue;
  end
  fields = strsplit(line, "\t", 'CollapseDelimiters', false);
  rows = rows + 1;
  failure = check_row(fields{1}, fields{2}, strtrim(fields{3}));
  if ~isempty(failure)
    failures{end + 1} = failure;
  end
end
fclose(table);
for k = 1:numel(failures)
  printf('FAILED: %s\n', failures{k});
end
if isempty(failures) && rows > 0
  printf('compute_function_table_test: all %d rows agree\n', rows);
end
