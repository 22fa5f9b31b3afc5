% ComputeFunction(assignment, text): the MATLAB function that Blendex and Lawsmith call.
% It runs the assignment u=[...], then returns feval(text, u) when the text names a
% function other than a constant, and the value of the text as an expression otherwise.
% The result is a real double array: a logical one is made double, a complex one or one
% of another class is an error.
function y = ComputeFunction(assignment__, text__)
  eval([assignment__ ';']);
  name__ = strtrim(text__);
  constants__ = {'pi', 'Inf', 'inf', 'NaN', 'nan', 'eps', 'true', 'false'};
  if isvarname(name__) && ~strcmp(name__, 'u') && ~any(strcmp(name__, constants__)) ...
     && any(exist(name__) == [2 3 5 103])
    y = feval(name__, u);
  else
    y = eval(text__);
  end
  if islogical(y)
    y = double(y);
  end
  if ~isa(y, 'double')
    error('ComputeFunction:notDouble', 'ComputeFunction: the value of "%s" is a %s array, not a double array', ...
          text__, class(y));
  end
  if ~isreal(y)
    error('ComputeFunction:complex', 'ComputeFunction: the value of "%s" is complex', text__);
  end
end
