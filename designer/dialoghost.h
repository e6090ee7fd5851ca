// What the report designer's dialogs reach of the designer program: its
// connection and concepts table (report/dialog_frame.h, DialogHost()).
#pragma once

// Makes the designer's application the host of the designer dialogs.
void InstallDesignerDialogHost();
