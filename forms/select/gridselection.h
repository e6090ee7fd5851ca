// The selection window for the grid's reference cells: the grid opens it
// through its selection hooks, which this library fills in.
#pragma once

// Plugs the selection window into the grid (done when the library is
// loaded; calling it again is harmless).
void InstallGridSelectionWindow();
