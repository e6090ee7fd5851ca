// The forms engine's state of the library: the metadata repository
// kz_initComApplication makes, kept until the library is cleaned up.
#pragma once

// Deletes the repository and empties the automation environment; the
// library's clean-up calls it before the evaluator and data source go.
void CalvexFormsShutDown();
