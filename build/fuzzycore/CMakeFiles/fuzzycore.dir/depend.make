# Empty dependencies file for fuzzycore.
# This may be replaced when dependencies are built.
