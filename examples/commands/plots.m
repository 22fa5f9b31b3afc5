% Draws the example partition and planar partition with the Octave MEX commands and prints
% them as PNG files beside this script.
% Run as: octave-cli --norc plots.m MEXDIR
1;
given = argv();
addpath(given{1});
here = fileparts(mfilename('fullpath'));
set(0, 'defaultfigurevisible', 'off');
warning('off', 'all');

Viewlane(fullfile(here, 'temperature.txt'));
title('Viewlane temperature.txt');
print(gcf, '-dpng', fullfile(here, 'temperature.png'));

Viewmesh(fullfile(here, 'terrain.txt'), 'mid');
warning('off', 'all'); % the command's text ends with "warning on"
title('Viewmesh terrain.txt mid');
print(gcf, '-dpng', fullfile(here, 'terrain.png'));
close all;
