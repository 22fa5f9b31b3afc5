% The commands as real Octave MEX files: the figures Viewlane and Viewmesh draw, the rule
% file Lawsmith writes from a user function, and the errors each raises.
% Run as: octave-cli commands_test.m MEXDIR OCTAVEDIR PNGDIR [TRAPEZE]
1;

function write_text(path, text)
  file = fopen(path, 'w');
  fprintf(file, '%s', text);
  fclose(file);
end

function text = read_text(path)
  file = fopen(path, 'r');
  text = fread(file, Inf, 'char=>char')';
  fclose(file);
end

function check(condition, what)
  if ~condition
    error('commands_test:failed', 'FAILED: %s', what);
  end
end

% The command raised an Octave error whose text is the command's message.
function check_error(call, message)
  try
    call();
  catch failure
    check(numel(failure.message) >= numel(message) && ...
          strcmp(failure.message(end - numel(message) + 1:end), message), ...
          sprintf('error "%s" ends with "%s"', failure.message, message));
    return;
  end
  error('commands_test:failed', 'FAILED: no error, expected "%s"', message);
end

function count = figure_count()
  count = numel(get(0, 'children'));
end

given = argv();
[mexdir, octavedir, pngdir] = deal(given{1:3});
addpath(mexdir);
addpath(octavedir);
warning('off', 'all');
set(0, 'defaultfigurevisible', 'off');
work = tempname();
mkdir(work);
addpath(work);

% Viewlane: one line per term through its corners, the legend naming the terms.
two = fullfile(work, 'two.txt');
write_text(two, sprintf('2\nlow 0 0 1 2\nhigh 1 2 3 3\n'));
Viewlane(two);
drawnLines = flipud(findobj(gca, 'type', 'line'));
check(numel(drawnLines) == 2, 'Viewlane draws one line per term');
check(isequal(get(drawnLines(1), 'xdata'), [0 0 1 2]) && isequal(get(drawnLines(2), 'xdata'), [1 2 3 3]), ...
      'the lines run through the corners');
check(isequal(get(drawnLines(1), 'ydata'), [0 1 1 0]), 'the corners are at heights 0 1 1 0');
check(isequal(get(legend(), 'string'), {'low', 'high'}), 'the legend names the terms');
check(isequal(get(gca, 'ylim'), [0 1.1]), 'the vertical axis runs to 1.1');
print(gcf, '-dpng', fullfile(pngdir, 'viewlane.png'));
check(exist(fullfile(pngdir, 'viewlane.png'), 'file') == 2, 'the Viewlane figure prints to PNG');

quoted = fullfile(work, 'quoted.txt');
write_text(quoted, sprintf('1\nit''s 0 1 1 2\n'));
Viewlane(quoted);
check(isequal(get(legend(), 'string'), {'it''s'}), 'a quote in a term name reaches the legend');

before = figure_count();
Viewlane('');
check(figure_count() == before, 'an empty file name draws nothing');

check_error(@() Viewlane(), '[Viewlane] : Function must be called with one parameter');
check_error(@() Viewlane(two, two), '[Viewlane] : Function must be called with one parameter');
check_error(@() Viewlane(3), '[Viewlane] : Parameter must be a string');
check_error(@() Viewlane(fullfile(work, 'none.txt')), '[Viewlane] : The file cannot be opened');
short = fullfile(work, 'short.txt');
write_text(short, sprintf('3\nlow 0 0 1 2\n'));
check_error(@() Viewlane(short), '[Viewlane] : The file cannot be read');

% Viewmesh: the triangulation as one patch, the symbol's points raised and black.
duo = fullfile(work, 'duo.txt');
write_text(duo, sprintf('2\nA 0 0\nA 2 0\nA 0 2\nB 3 3\n'));
Viewmesh(duo, 'B');
warning('off', 'all'); % the command's text ends with "warning on"
drawn = findobj(gca, 'type', 'patch');
check(numel(drawn) == 1, 'Viewmesh draws one patch');
check(isequal(get(drawn, 'faces'), [1 2 3; 4 2 3]), 'the faces are the triangles');
check(isequal(get(drawn, 'vertices'), [0 0 0; 2 0 0; 0 2 0; 3 3 1]), 'the symbol''s points are raised');
check(isequal(get(drawn, 'facevertexcdata'), [1 1 1; 1 1 1; 1 1 1; 0 0 0]), 'the symbol''s points are black');
check(isequal(get(legend(), 'string'), {'B'}), 'the legend names the symbol');
print(gcf, '-dpng', fullfile(pngdir, 'viewmesh.png'));
check(exist(fullfile(pngdir, 'viewmesh.png'), 'file') == 2, 'the Viewmesh figure prints to PNG');

before = figure_count();
Viewmesh('', 'B');
check(figure_count() == before, 'an empty file name draws nothing');
check_error(@() Viewmesh(duo), '[Viewmesh] : Function must be called with two parameters');
check_error(@() Viewmesh(duo, 2), '[Viewmesh] : Parameter must be a string');
check_error(@() Viewmesh(duo, 'b'), '[Viewmesh] : Unknown Symbol');
collinear = fullfile(work, 'collinear.txt');
write_text(collinear, sprintf('1\nA 0 0\nA 1 1\nA 2 2\n'));
dump = evalc('try, Viewmesh(collinear, ''A''); catch failure, disp(failure.message); end');
warning('off', 'all');
check(~isempty(strfind(dump, ' points :   0,    1,    2,')), 'collinear first points are dumped');
check(~isempty(strfind(dump, '[Viewmesh] : The three poids do not define a triangle')), ...
      'collinear first points raise the triangle error');

% Lawsmith: the rules from a user function, read back by EntailVal through the host.
write_text(fullfile(work, 'weigh.m'), sprintf('function y = weigh(u)\n  y = 1000 * u(1) + u(2);\nend\n'));
rehash();
levels = fullfile(work, 'levels.txt');
ranges = fullfile(work, 'ranges.txt');
write_text(levels, sprintf('2\nlow -1 0 0 1\nhigh 9 10 10 11\n'));
write_text(ranges, sprintf('2\nnear 0 1 1 2\nfar 3 4 6 7\n'));
rules = fullfile(work, 'rules.txt');
Lawsmith([levels ';' ranges], rules, 'weigh');
check(strcmp(read_text(rules), sprintf(['2\nlow near 1.000000\nlow far 5.000000\n' ...
                                        'high near 10001.000000\nhigh far 10005.000000\n'])), ...
      'Lawsmith writes one rule per combination, the last partition fastest');
check_error(@() Lawsmith(levels, rules), '[Lawsmith] : Function must be called with three parameters');
check_error(@() Lawsmith(levels, rules, 3), '[Lawsmith] : Parameter must be a string');
check_error(@() Lawsmith([levels ';'], rules, 'weigh'), '[Lawsmith] : The file cannot be opened');
check_error(@() Lawsmith([levels ';' short], rules, 'weigh'), '[Lawsmith] : The file cannot be read');
check_error(@() Lawsmith(levels, rules, 'no_such_function'), ...
            '[Lawsmith] : ComputeFunction failed for u=[0.000000]');
check(strcmp(read_text(rules)(1:2), sprintf('2\n')), 'a failure leaves the rule file as it was');
descriptors = numel(dir('/proc/self/fd'));
check_error(@() Lawsmith(levels, rules, 'no_such_function'), ...
            '[Lawsmith] : ComputeFunction failed for u=[0.000000]');
check(numel(dir('/proc/self/fd')) == descriptors, 'a failing Lawsmith leaves no file open in Octave');
listing = dir(work);
check(~any(strncmp({listing.name}, '.rules.txt.', 11)), 'a failing Lawsmith leaves no temporary file');
linked = fullfile(work, 'linked.txt');
copyfile(rules, linked);
system(sprintf('chmod 640 "%s" && ln -s linked.txt "%s"', linked, fullfile(work, 'link.txt')));
Lawsmith([levels ';' ranges], fullfile(work, 'link.txt'), 'weigh');
[~, kinds] = system(sprintf('stat -c %%F:%%a "%s" "%s"', fullfile(work, 'link.txt'), linked));
check(strcmp(kinds, sprintf('symbolic link:777\nregular file:640\n')), ...
      sprintf('Lawsmith writes through a link and keeps the mode of the file: %s', kinds));
check(strcmp(read_text(linked)(1:2), sprintf('2\n')), 'the linked file holds the rules');

if numel(given) >= 4
  model = fullfile(work, 'model.json');
  write_text(model, ['{"steps": 2, "blocks": [{"name": "x", "source": [0, 10]}, ' ...
                     '{"name": "y", "source": [1, 5]}, ' ...
                     '{"name": "gx", "sfunction": "Gradex", "parameters": ["levels.txt"]}, ' ...
                     '{"name": "gy", "sfunction": "Gradex", "parameters": ["ranges.txt"]}, ' ...
                     '{"name": "v", "sfunction": "EntailVal", "parameters": ["rules.txt"]}], ' ...
                     '"lines": [["x", "gx"], ["y", "gy"], ["gx", "v:1"], ["gy", "v:2"]], ' ...
                     '"record": ["v"]}']);
  [status, output] = system(sprintf('"%s" run "%s"', given{4}, model));
  check(status == 0, sprintf('EntailVal reads the rule file back: %s', output));
  check(strcmp(output, sprintf('step,time,v\n0,0,1\n1,1,10005\n')), ...
        sprintf('EntailVal computes the written conclusions: %s', output));
end

close all;
confirm_recursive_rmdir(false);
rmdir(work, 's');
disp('commands_test: all checks passed');
