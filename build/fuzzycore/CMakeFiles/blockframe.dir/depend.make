# Empty dependencies file for blockframe.
# This may be replaced when dependencies are built.
