// formgrid --controls: a form of everyday controls (a page control with a
// text box, a spinner, a list box and a selection box on one page and a
// code editor and a progress bar on the other) beside buttons whose click
// scripts drive those controls through their objects.
#pragma once

class CForm;

// Once the form stands: the controls' objects on the form's object under
// their names, each button's click script, and where each button stands.
void PrepareControlsPage(CForm* form);
// The controls' state, printed line by line when it changed.
void ReportControlsPage(CForm* form);
