// What the report designer's dialogs (report/dialog_frame.h) ask of the
// designer program: its connection and concepts table, its lookup lists, and the open
// template dialog for choosing a report; the main window and the profile
// key are the default host's.
#pragma once

// Makes the designer's answers the dialogs' host. They come from the
// thread's designer application; without one they are the default host's.
void InstallDesignerDialogHost();
