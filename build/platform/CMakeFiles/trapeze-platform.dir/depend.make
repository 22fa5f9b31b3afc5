# Empty dependencies file for trapeze-platform.
# This may be replaced when dependencies are built.
