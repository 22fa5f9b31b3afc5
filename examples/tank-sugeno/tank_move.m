% tank_move(u): how far to move the tank's inlet valve in one step, in % of its opening,
% for the level error u(1) (set point minus level, in m) and its change over the last
% step u(2) (in m): a discrete PI law, 20 % per metre of error and 40 % per metre of change.
% Lawsmith calls it at the centre of every pair of terms of error.txt and change.txt.
function move = tank_move(u)
  move = 20 * u(1) + 40 * u(2);
end
