% ComputeFunction(assignment, text): the MATLAB function that Blendex and Lawsmith call.
% It runs the assignment u=[...], then returns feval(text, u) when the text names a
% function, and the value of the text as an expression otherwise.
function y = ComputeFunction(assignment__, text__)
  eval([assignment__ ';']);
  name__ = strtrim(text__);
  if isvarname(name__) && ~strcmp(name__, 'u') && any(exist(name__) == [2 3 5 103])
    y = feval(name__, u);
  else
    y = eval(text__);
  end
end
