# Empty dependencies file for Gradex.
# This may be replaced when dependencies are built.
