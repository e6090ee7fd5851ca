// The translation unit of the targets that own the shared precompiled
// headers (cmake/folders.cmake): the headers are all they build.
