"""The stand-in's routes: every module here is imported at start."""
